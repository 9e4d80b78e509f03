# Makes the enciphered endpoint configuration (cmake -P). Arguments: PLAIN (the plain property
# list), OUTPUT (quorvel.enc), ENCRYPT (the plist-encrypt tool), STAMP (where the public key the
# output was made for is kept).
#
# The private key is the installation's: the file that QUORVEL_ENDPOINT_KEY_FILE names, else
# $XDG_CONFIG_HOME/Quorvel/endpoint-key.der (the program looks in the same place). When there is
# none, a new RSA key pair is made there (mode 0600). It never enters the repository.

if(DEFINED ENV{QUORVEL_ENDPOINT_KEY_FILE} AND NOT "$ENV{QUORVEL_ENDPOINT_KEY_FILE}" STREQUAL "")
  set(key_file "$ENV{QUORVEL_ENDPOINT_KEY_FILE}")
elseif(DEFINED ENV{XDG_CONFIG_HOME} AND NOT "$ENV{XDG_CONFIG_HOME}" STREQUAL "")
  set(key_file "$ENV{XDG_CONFIG_HOME}/Quorvel/endpoint-key.der")
else()
  set(key_file "$ENV{HOME}/.config/Quorvel/endpoint-key.der")
endif()
find_program(openssl_program openssl REQUIRED)

if(NOT EXISTS "${key_file}")
  get_filename_component(key_folder "${key_file}" DIRECTORY)
  file(MAKE_DIRECTORY "${key_folder}")
  # The key is made inside a folder only its owner may enter, then moved into place; a build that
  # made one at the same time wins and this one is dropped.
  string(RANDOM LENGTH 16 suffix)
  set(private_folder "${key_folder}/.endpoint-key-${suffix}")
  file(MAKE_DIRECTORY "${private_folder}")
  file(CHMOD "${private_folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  execute_process(
    COMMAND "${openssl_program}" genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072
            -outform DER -out "${private_folder}/key.der"
    RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    file(REMOVE_RECURSE "${private_folder}")
    message(FATAL_ERROR "could not make the endpoint key pair (openssl: ${result})")
  endif()
  file(CHMOD "${private_folder}/key.der" PERMISSIONS OWNER_READ OWNER_WRITE)
  file(RENAME "${private_folder}/key.der" "${key_file}" NO_REPLACE RESULT renamed)
  file(REMOVE_RECURSE "${private_folder}")
  message(STATUS "Made the endpoint key ${key_file}")
endif()

execute_process(
  COMMAND "${openssl_program}" pkey -inform DER -in "${key_file}" -pubout -outform DER -out "${STAMP}.new"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${key_file} holds no RSA private key in PKCS#8 DER form")
endif()

set(stale FALSE)
if(NOT EXISTS "${OUTPUT}" OR NOT EXISTS "${STAMP}" OR "${PLAIN}" IS_NEWER_THAN "${OUTPUT}"
   OR "${ENCRYPT}" IS_NEWER_THAN "${OUTPUT}")
  set(stale TRUE)
else()
  file(SHA256 "${STAMP}" old_key)
  file(SHA256 "${STAMP}.new" new_key)
  if(NOT old_key STREQUAL new_key)
    set(stale TRUE)
  endif()
endif()

if(stale)
  get_filename_component(output_folder "${OUTPUT}" DIRECTORY)
  file(MAKE_DIRECTORY "${output_folder}")
  execute_process(COMMAND "${ENCRYPT}" "${STAMP}.new" "${PLAIN}" "${OUTPUT}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "plist-encrypt failed (${result})")
  endif()
  file(RENAME "${STAMP}.new" "${STAMP}")
else()
  file(REMOVE "${STAMP}.new")
endif()
