# The installed program: the application folder lib/ruvy (the command line and the window program
# beside their glyph images, which they find from their own real path), a link bin/ruvy to the
# command line for the PATH, and the menu entry.
# Included where the ruvy-bin target is defined.
install(TARGETS ruvy-bin ruvy-window RUNTIME DESTINATION lib/ruvy)
install(TARGETS ruvy_audio_module LIBRARY DESTINATION lib/ruvy)
install(CODE [[
  set(bin "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
  file(MAKE_DIRECTORY "${bin}")
  file(REMOVE "${bin}/ruvy")
  # Relative, so the tree can be moved or staged with DESTDIR.
  file(CREATE_LINK ../lib/ruvy/ruvy-bin "${bin}/ruvy" SYMBOLIC)
  message(STATUS "Installing: ${bin}/ruvy -> ../lib/ruvy/ruvy-bin")
]])
install(FILES ${PROJECT_SOURCE_DIR}/desktop/ruvy.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon in the hicolor theme, every size and the scalable one.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/desktop/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
