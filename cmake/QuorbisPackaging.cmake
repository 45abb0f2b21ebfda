# The Debian package: `cpack -G DEB` in the build folder (after a full build).
set(CPACK_PACKAGE_NAME quorbis)
set(CPACK_PACKAGE_VENDOR Talvern)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "disk and folder cataloguer")
set(CPACK_PACKAGE_DESCRIPTION "Talvern Quorbis scans CDs, DVDs, USB drives and folders into
catalogue files and lets you browse, search and report them later while the
disk is absent. qrb offers the same operations on the command line.")
set(CPACK_PACKAGE_CONTACT "Talvern <support@talvern.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://talvern.org/quorbis")
# Named by hand rather than by dpkg-shlibdeps: the engine and the Qt plugins are
# loaded at run time, so no linker record names them. The engine plugin comes with
# firebird3.0-server-core; libfbclient2 alone is only the client.
set(qrb_depends
  "libc6 (>= 2.34)" "libstdc++6 (>= 12)"
  "libqt6core6 (>= 6.4)" "libqt6gui6 (>= 6.4)" "libqt6widgets6 (>= 6.4)" "libqt6printsupport6 (>= 6.4)"
  "libqt6multimedia6 (>= 6.4)" "libqt6help6 (>= 6.4)" "libqt6sql6-sqlite (>= 6.4)"
  "libqt6keychain1" "qt6-image-formats-plugins"
  "libfbclient2 (>= 3.0)" "firebird3.0-server-core (>= 3.0)"
  "libpcre2-8-0" "libgsm1" "libsndfile1" "libopenmpt0" "libsamplerate0" "libblkid1" "libtiff6" "libpng16-16"
  "libarchive13"
  # The toolbar and entry icons are the Adwaita theme's (a fresh system without
  # it shows text-only buttons); file types come from the shared MIME database,
  # which also maps *.qrb to the program.
  "adwaita-icon-theme" "shared-mime-info")
list(JOIN qrb_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Debian 12's Adwaita still has PNGs; later releases keep only SVGs, which Qt draws
# with its SVG plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")

include(CPack)
