#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-multimedia-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-svg-dev qtkeychain-qt6-dev libgl-dev
  # catalogue engine (embedded) and its tools
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  # the server program the tests run privately (own configuration, port and users);
  # its install may start the system's service on port 3050, which the tests never use
  firebird3.0-server
  # format and audio libraries
  libpcre2-dev libgsm1-dev libsndfile1-dev libopenmpt-dev libsamplerate0-dev libblkid-dev libtiff-dev libpng-dev
  libarchive-dev
  # tests, fuzzing, benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
  xvfb xauth xdotool fonts-dejavu-core adwaita-icon-theme hicolor-icon-theme stress-ng
  # checks of the installed layout and the package
  desktop-file-utils appstream shared-mime-info man-db dpkg-dev
  # real tools that write test files
  lame id3v2 vorbis-tools sox libsox-fmt-mp3 binutils-mingw-w64-x86-64
  poppler-utils imagemagick libimage-exiftool-perl zip unzip tar gzip arj jlha-utils gcab p7zip-full python3
  libarchive-tools cpio genisoimage zstd xz-utils bzip2
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
