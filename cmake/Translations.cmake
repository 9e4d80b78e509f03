# Strings tables.
#
# lupdate reads every text the program's code marks for translation and keeps each table in
# resources/translations/ in step with it: new texts are added as unfinished, texts the code no longer
# has are dropped. It works on a copy in the build folder; the table in the source tree is rewritten
# only when its content changed, so a build with nothing new leaves the checkout alone. lrelease turns
# each table into a .qm file in the build's resources folder, where the program and the tests find it.
# tests_app_unit (TranslationTable.*) fails while a table has an unfinished, missing or vanished text.

set(QUORVEL_TRANSLATED_FOLDERS platform kit soap store sync app updater kit_extras)
set(sources "")
foreach(folder ${QUORVEL_TRANSLATED_FOLDERS})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  list(APPEND sources ${found})
endforeach()
list(SORT sources)

# lupdate's list file: the include folder (so that it resolves classes declared in headers) and the
# sources; the tests run lupdate over the same list.
set(QUORVEL_LUPDATE_LIST ${CMAKE_BINARY_DIR}/translations/sources.lst)
list(JOIN sources "\n" lines)
file(GENERATE OUTPUT ${QUORVEL_LUPDATE_LIST} CONTENT "-I${PROJECT_SOURCE_DIR}\n${lines}\n")

file(GLOB QUORVEL_TS_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/translations/*.ts)
set(QUORVEL_QM_FILES "")
foreach(ts ${QUORVEL_TS_FILES})
  get_filename_component(name ${ts} NAME_WE)
  set(work ${CMAKE_BINARY_DIR}/translations/${name}.ts)
  set(stamp ${CMAKE_BINARY_DIR}/translations/${name}.lupdate)
  set(qm ${CMAKE_BINARY_DIR}/resources/translations/${name}.qm)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E copy ${ts} ${work}
    COMMAND Qt6::lupdate -silent -locations none -no-obsolete @${QUORVEL_LUPDATE_LIST} -ts ${work}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${work} ${ts}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${ts} ${QUORVEL_LUPDATE_LIST}
    COMMENT "Updating ${name}.ts from the sources"
    VERBATIM)
  add_custom_command(OUTPUT ${qm}
    COMMAND Qt6::lrelease -silent ${ts} -qm ${qm}
    DEPENDS ${stamp} ${ts}
    COMMENT "Building ${name}.qm"
    VERBATIM)
  list(APPEND QUORVEL_QM_FILES ${qm})
endforeach()
add_custom_target(quorvel_translations ALL DEPENDS ${QUORVEL_QM_FILES})
add_dependencies(quorvel quorvel_translations)
