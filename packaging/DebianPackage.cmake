# The Debian package: `make deb` runs `cpack -G DEB` in the build folder. Runtime dependencies
# come from dpkg-shlibdeps over the packaged binaries, never from a hand-kept list.
set(CPACK_PACKAGE_NAME melobar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Melobar developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "${MELOBAR_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Wrapped by hand: dpkg shows the lines as they are.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Melobar shows the artist and title of the track playing in a desktop music"
  "player in the status bar, or a note icon while the player reports nothing."
  "A click opens a now-playing panel with the artwork, a seek slider, the elapsed"
  "time and the duration or remaining time, and buttons for the previous track,"
  "play and pause, and the next track. It follows the active MPRIS player or the"
  "one named on its command line."
  "."
  "The package also holds libAudrix, the player bridge, with its C and C++"
  "headers, pkg-config and CMake package files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not needed to run, but what the desktop looks right with: the GTK platform theme gives Qt the
# desktop's own palette (light or dark), Qt's Wayland plugin runs it on a Wayland session that
# has no XWayland (on one that has, it runs through XWayland), and a CJK font draws Chinese, Japanese and Korean
# titles, which Debian's default fonts show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-gtk-platformtheme, qt6-wayland, fonts-noto-cjk | fonts-wqy-microhei")
# The package's own libraries are found by dpkg-shlibdeps in the package; the shlibs file it
# then ships, and the ldconfig trigger, make them known to the system.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_GENERATOR DEB)
include(CPack)
