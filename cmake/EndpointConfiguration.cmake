# The bundle resource "quorvel.enc": the plain endpoint list of resources/ enciphered for the
# installation's key pair (see MakeEndpointConfiguration.cmake). Checked at every build, remade
# when the list, the tool or the key changed.
add_custom_target(quorvel_endpoint_configuration ALL
  COMMAND ${CMAKE_COMMAND}
          -DPLAIN=${PROJECT_SOURCE_DIR}/resources/quorvel-endpoints.plist
          -DOUTPUT=${CMAKE_BINARY_DIR}/resources/quorvel.enc
          -DENCRYPT=$<TARGET_FILE:plist-encrypt>
          -DSTAMP=${CMAKE_BINARY_DIR}/quorvel-endpoint-key.pub.der
          -P ${PROJECT_SOURCE_DIR}/cmake/MakeEndpointConfiguration.cmake
  DEPENDS plist-encrypt ${PROJECT_SOURCE_DIR}/resources/quorvel-endpoints.plist
  COMMENT "Checking the enciphered endpoint configuration"
  VERBATIM)
add_dependencies(quorvel quorvel_endpoint_configuration)
