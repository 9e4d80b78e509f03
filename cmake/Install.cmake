# `cmake --install build` puts the program folder (the executable with its resources beside it, as
# the bundle expects) in <prefix>/lib/quorvel, a command in <prefix>/bin, and the desktop entry and
# the scalable icon where the desktop's menu and task switcher look for them.
include(GNUInstallDirs)
set(QUORVEL_PROGRAM_FOLDER ${CMAKE_INSTALL_LIBDIR}/quorvel)
set(QUORVEL_INSTALLED_EXECUTABLE ${CMAKE_INSTALL_FULL_LIBDIR}/quorvel/quorvel)
install(TARGETS quorvel RUNTIME DESTINATION ${QUORVEL_PROGRAM_FOLDER})
if(TARGET quorvel-update-helper)
  install(TARGETS quorvel-update-helper RUNTIME DESTINATION ${QUORVEL_PROGRAM_FOLDER})
endif()
install(DIRECTORY ${CMAKE_BINARY_DIR}/resources/ DESTINATION ${QUORVEL_PROGRAM_FOLDER}/resources
        PATTERN "*.ts" EXCLUDE PATTERN "desktop" EXCLUDE PATTERN "quorvel-endpoints.plist" EXCLUDE)
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}\")
  execute_process(COMMAND ${CMAKE_COMMAND} -E create_symlink
                  ../${CMAKE_INSTALL_LIBDIR}/quorvel/quorvel \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}/quorvel\")
  message(STATUS \"Installing: \$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}/quorvel -> ../${CMAKE_INSTALL_LIBDIR}/quorvel/quorvel\")")
configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/quorvel.desktop.in ${CMAKE_BINARY_DIR}/quorvel.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quorvel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
