# Installation and the Debian package: the program in bin/, its read-only assets in
# share/orvanta/assets (where resources.h looks for an installed program), the desktop entry
# and the icon in the hicolor theme. Included from the top-level CMakeLists.txt after src/.

include(GNUInstallDirs)

if(TARGET orvanta)
  install(TARGETS orvanta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The terminal front end ships in the same package when it is built.
if(TARGET orvanta-cli)
  install(TARGETS orvanta-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/assets/logo.png ${PROJECT_SOURCE_DIR}/assets/logo.ico
  DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanta/assets)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/orvanta.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# logo.png is drawn at 512 x 512 (scripts/make-logo).
install(FILES ${PROJECT_SOURCE_DIR}/assets/logo.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps
  RENAME orvanta.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VENDOR "Orvanta")
set(CPACK_PACKAGE_CONTACT "Orvanta maintainers <maintainers@orvanta.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Turns a list of text prompts into a folder of generated images")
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
