# What the Debian package holds (scripts/release.sh): the two programs, the
# window's desktop entry and icon, the man page of eitool, the licence and
# the samples. The package's dependencies are Debian's own shared libraries
# (Qt 6 among them), found by dpkg-shlibdeps.
include(GNUInstallDirs)

install(TARGETS eitool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET eitool-gui)
  install(TARGETS eitool-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(desktop ${CMAKE_CURRENT_BINARY_DIR}/eitool-gui.desktop)
  configure_file(packaging/linux/eitool-gui.desktop.in ${desktop} @ONLY)
  install(FILES ${desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES packaging/linux/eitool.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# The man page, from `eitool --help` and each subcommand's; its date comes
# from SOURCE_DATE_EPOCH.
find_program(EITOOL_HELP2MAN help2man REQUIRED)
set(man ${CMAKE_CURRENT_BINARY_DIR}/eitool.1)
add_custom_command(
  OUTPUT ${man}.gz
  COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/man-subcommands.sh $<TARGET_FILE:eitool> ${man}.include
  COMMAND ${EITOOL_HELP2MAN} --no-info --no-discard-stderr --section=1
          --include=${man}.include
          --version-string=${PROJECT_VERSION}
          "--name=takes game resources apart into editable files and puts them back"
          --output=${man} $<TARGET_FILE:eitool>
  COMMAND gzip -9nf ${man}
  DEPENDS eitool ${PROJECT_SOURCE_DIR}/cmake/man-subcommands.sh
  VERBATIM)
add_custom_target(eitool_man ALL DEPENDS ${man}.gz)
install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(doc ${CMAKE_INSTALL_DATADIR}/doc/eitool)
install(FILES LICENSE DESTINATION ${doc} RENAME copyright)
install(FILES THIRD-PARTY-NOTICES.txt CHANGELOG.md README.md DESTINATION ${doc})
install(DIRECTORY samples/ DESTINATION ${doc}/samples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME eitool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the eitool authors")
set(CPACK_PACKAGE_CONTACT "eitool authors <eitool@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "game translation tool: extracts game resources into editable files and puts them back")
# The lines below the summary (dpkg's extended description).
set(CPACK_PACKAGE_DESCRIPTION
    "Image packages, text tables and bitmap fonts are taken apart into files that\nordinary editors change, and rebuilt from them. eitool is the command line,\neitool-gui the window.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # eitool_VERSION_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs Qt's platform plugins too, which no library links to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
