# Compiles one C library locale for the tests: cmake -DLOCALE=de_DE -DOUTPUT=<folder> -P MakeTestLocale.cmake
# localedef ends with status 1 for mere warnings, so the compiled files decide.
find_program(LOCALEDEF localedef REQUIRED)
file(REMOVE_RECURSE "${OUTPUT}/${LOCALE}.UTF-8")
file(MAKE_DIRECTORY "${OUTPUT}")
execute_process(COMMAND "${LOCALEDEF}" -c -i "${LOCALE}" -f UTF-8 "${OUTPUT}/${LOCALE}.UTF-8"
  RESULT_VARIABLE status ERROR_VARIABLE messages OUTPUT_QUIET)
if(NOT EXISTS "${OUTPUT}/${LOCALE}.UTF-8/LC_NUMERIC")
  message(FATAL_ERROR "localedef could not compile ${LOCALE}.UTF-8 (status ${status}): ${messages}")
endif()
