# Installation and the Debian package: the program in bin/, its read-only assets in
# share/orvanta/assets (where resources.h looks for an installed program), the desktop entry,
# its AppStream metainfo and the icon in the hicolor theme, the manual pages, the shell
# completions of orvanta-cli and the package's copyright and changelog. Included from the
# top-level CMakeLists.txt after src/.

include(GNUInstallDirs)

# The desktop entry's file name without ".desktop"; the metainfo carries the same id and the
# window announces it (src/app.cpp).
set(ORVANTA_DESKTOP_ID example.orvanta.Orvanta)

if(TARGET orvanta)
  install(TARGETS orvanta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The terminal front end ships in the same package when it is built.
if(TARGET orvanta-cli)
  install(TARGETS orvanta-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/assets/logo.png ${PROJECT_SOURCE_DIR}/assets/logo.ico
  DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanta/assets)
# With them, the logo already scaled to the sizes the header shows it at (src/CMakeLists.txt).
install(DIRECTORY ${PROJECT_BINARY_DIR}/assets/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanta/assets
  FILES_MATCHING PATTERN "logo-*px@*x.pixels")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${ORVANTA_DESKTOP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${ORVANTA_DESKTOP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# logo.png is drawn at 512 x 512 (scripts/make-logo).
install(FILES ${PROJECT_SOURCE_DIR}/assets/logo.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps
  RENAME orvanta.png)

# Manual pages and the changelog go out compressed, as man and Debian expect them; gzip -n
# leaves the name and time out, so the same sources give the same bytes.
set(ORVANTA_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
set(ORVANTA_COMPRESSED_FILES)
function(orvanta_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
  set(ORVANTA_COMPRESSED_FILES ${ORVANTA_COMPRESSED_FILES} ${output} PARENT_SCOPE)
endfunction()

foreach(page orvanta orvanta-cli)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/man/${page}.1.in ${ORVANTA_PACKAGING_OUT}/man/${page}.1
    @ONLY)
  orvanta_gzip(${ORVANTA_PACKAGING_OUT}/man/${page}.1 ${ORVANTA_PACKAGING_OUT}/man/${page}.1.gz)
  install(FILES ${ORVANTA_PACKAGING_OUT}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
orvanta_gzip(${CMAKE_CURRENT_LIST_DIR}/debian/changelog ${ORVANTA_PACKAGING_OUT}/changelog.gz)
install(FILES ${ORVANTA_PACKAGING_OUT}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvanta)
# Made with the programs, so that building only them still leaves a complete install tree.
add_custom_target(orvanta_packaging_files ALL DEPENDS ${ORVANTA_COMPRESSED_FILES})
foreach(program orvanta orvanta-cli)
  if(TARGET ${program})
    add_dependencies(${program} orvanta_packaging_files)
  endif()
endforeach()

# Where bash-completion and Debian's zsh look for completions of a command.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/completion/orvanta-cli.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME orvanta-cli)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/completion/_orvanta-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VENDOR "Orvanta")
set(CPACK_PACKAGE_CONTACT "Orvanta maintainers <maintainers@orvanta.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Turns a list of text prompts into a folder of generated images")
# The package's long description, under the summary line.
set(CPACK_PACKAGE_DESCRIPTION
  "Orvanta makes image packs: a time-stamped folder of PNG images, one or
more per text prompt, with the prompts and a record of how they were made.
The images come from an online image service (OpenRouter or OpenAI) with
the user's own API key, kept in the desktop's credential store.
.
The package holds the desktop application and orvanta-cli, which makes the
same packs from a terminal or a script, several requests at a time.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A release package carries no debug information; the build folder keeps it.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the programs link (Qt, QtKeychain, libcurl, ICU, ...) are read from the
# binaries by dpkg-shlibdeps, so the list follows the build (libqt6gui6 brings the X11
# platform plugin). The CA bundle for HTTPS is read at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates")
# The font the interface is drawn with, its emoji, the Wayland platform plugin, the file
# manager opener and a credential store to keep the key in: all work without them, less well.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "fonts-inter, fonts-noto-color-emoji, qt6-wayland, xdg-utils, gnome-keyring | kwalletmanager")
include(CPack)
