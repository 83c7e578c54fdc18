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

# The man pages: eitool's from `eitool --help`, each subcommand's and the
# hand-written sections of packaging/linux/eitool.h2m; eitool-gui's from its
# --help, which it answers without a display. Their dates come from
# SOURCE_DATE_EPOCH.
find_program(EITOOL_HELP2MAN help2man REQUIRED)
set(man ${CMAKE_CURRENT_BINARY_DIR}/eitool.1)
set(man_hand_written ${PROJECT_SOURCE_DIR}/packaging/linux/eitool.h2m)
add_custom_command(
  OUTPUT ${man}.gz
  COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/man-page-include.sh $<TARGET_FILE:eitool>
          ${man_hand_written} ${man}.include
  COMMAND ${EITOOL_HELP2MAN} --no-info --no-discard-stderr --section=1
          --include=${man}.include
          --version-string=${PROJECT_VERSION}
          "--name=takes game resources apart into editable files and puts them back"
          --output=${man} $<TARGET_FILE:eitool>
  COMMAND gzip -9nf ${man}
  DEPENDS eitool ${PROJECT_SOURCE_DIR}/cmake/man-page-include.sh ${man_hand_written}
  VERBATIM)
set(man_pages ${man}.gz)
if(TARGET eitool-gui)
  set(gui_man ${CMAKE_CURRENT_BINARY_DIR}/eitool-gui.1)
  set(gui_man_hand_written ${PROJECT_SOURCE_DIR}/packaging/linux/eitool-gui.h2m)
  add_custom_command(
    OUTPUT ${gui_man}.gz
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            ${EITOOL_HELP2MAN} --no-info --no-discard-stderr --section=1
            --include=${gui_man_hand_written}
            --version-string=${PROJECT_VERSION}
            "--name=the window of eitool, a tool for game translators"
            --output=${gui_man} $<TARGET_FILE:eitool-gui>
    COMMAND gzip -9nf ${gui_man}
    DEPENDS eitool-gui ${gui_man_hand_written}
    VERBATIM)
  list(APPEND man_pages ${gui_man}.gz)
endif()
add_custom_target(eitool_man ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's own changelog, one entry for the version, dated by
# SOURCE_DATE_EPOCH (string(TIMESTAMP) reads it) and gzipped without a name or
# time in its header: two builds of one commit give the same bytes.
set(EITOOL_MAINTAINER "Seed 2926964d maintainers <maintainers@users.noreply.c-seed-2926964d.example>")
set(EITOOL_DEBIAN_REVISION 1)
string(TIMESTAMP EITOOL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(debian_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian)
configure_file(packaging/linux/changelog.Debian.in ${debian_changelog} @ONLY)
set(upstream_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog)
configure_file(CHANGELOG.md ${upstream_changelog} COPYONLY)
add_custom_command(
  OUTPUT ${debian_changelog}.gz ${upstream_changelog}.gz
  COMMAND gzip -9nfk ${debian_changelog} ${upstream_changelog}
  DEPENDS ${debian_changelog} ${upstream_changelog}
  VERBATIM)
add_custom_target(eitool_changelogs ALL DEPENDS ${debian_changelog}.gz ${upstream_changelog}.gz)

set(doc ${CMAKE_INSTALL_DATADIR}/doc/eitool)
install(FILES LICENSE DESTINATION ${doc} RENAME copyright)
# Debian's names: the project's CHANGELOG.md is the upstream changelog.
install(FILES THIRD-PARTY-NOTICES.txt README.md ${debian_changelog}.gz ${upstream_changelog}.gz
        DESTINATION ${doc})
install(DIRECTORY samples/ DESTINATION ${doc}/samples)
install(FILES packaging/linux/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME eitool)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME eitool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the eitool authors")
set(CPACK_PACKAGE_CONTACT "${EITOOL_MAINTAINER}")
# Shorter than 80 characters (lintian).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "game translation tool: extracts game resources and puts them back")
# The lines below the summary (dpkg's extended description).
set(CPACK_PACKAGE_DESCRIPTION
    "Image packages, text tables and bitmap fonts are taken apart into files that\nordinary editors change, and rebuilt from them. eitool is the command line,\neitool-gui the window.")
# The package's revision: the packaging of one version can change apart from
# it, and only a package with a revision has a changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${EITOOL_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # eitool_VERSION-REVISION_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs Qt's platform plugins too, which no library links to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
