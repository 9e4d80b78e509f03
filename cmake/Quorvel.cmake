# Helpers shared by every folder's build.

set(QUORVEL_PCH_HEADERS
  <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QMap> <QtCore/QHash>
  <QtCore/QVariant> <QtCore/QObject> <QtCore/QDateTime> <QtCore/QDebug>
  <memory> <functional> <string> <vector> <optional>)

# quorvel_add_library(<folder> [NAME <name>] [EXCLUDE <subfolder>...] DEPS ...): a static library
# quorvel_<name> (name defaults to the folder) of every source below <folder>/, except <folder>/main/
# (executables) and the excluded subfolders (libraries of their own).
function(quorvel_add_library folder)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.c ${PROJECT_SOURCE_DIR}/${folder}/*.h
    ${PROJECT_SOURCE_DIR}/${folder}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/${folder}/main/")
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${folder}/${sub}/")
  endforeach()
  if(ARG_NAME)
    set(target quorvel_${ARG_NAME})
  else()
    set(target quorvel_${folder})
  endif()
  list(FILTER sources INCLUDE REGEX "\\.(cpp|c|qrc)$")
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  # One precompiled header for every library (about 150 MB with sanitizers and debug information):
  # the first library makes it, the others reuse it. Their compile flags differ only in Qt module
  # macros the header does not read.
  if(TARGET quorvel_platform AND NOT target STREQUAL quorvel_platform)
    target_precompile_headers(${target} REUSE_FROM quorvel_platform)
  else()
    target_precompile_headers(${target} PRIVATE ${QUORVEL_PCH_HEADERS})
  endif()
endfunction()

# Copies resources/ next to an executable so Bundle finds them in a build tree as in an install.
function(quorvel_copy_resources target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources $<TARGET_FILE_DIR:${target}>/resources
    VERBATIM)
endfunction()
