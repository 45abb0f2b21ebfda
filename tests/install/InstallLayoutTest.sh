#!/usr/bin/env bash
# Installs the build into a scratch root (DESTDIR), checks the layout and the
# desktop files with their own validators, and runs the installed qrb with an
# empty environment: it must find its data beside itself.
# Usage: InstallLayoutTest.sh BUILD_DIR CORE_ONLY(ON|OFF)
set -euo pipefail

build=$1
core_only=${2:-OFF}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
need_tool() { command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (tools/setup.sh installs it)" >&2; exit 1; }; }

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr

expected=(
  bin/qrb
  share/quorbis/QuorbisEng.lng share/quorbis/QuorbisRus.lng
  share/man/man1/qrb.1.gz
  share/bash-completion/completions/qrb
  share/mime/packages/org.talvern.Quorbis.xml
)
if [ "$core_only" != ON ]; then
  expected+=(
    bin/quorbis share/man/man1/quorbis.1.gz
    share/quorbis/QuorbisEng.qch share/quorbis/QuorbisRus.qch
    share/applications/org.talvern.Quorbis.desktop
    share/metainfo/org.talvern.Quorbis.metainfo.xml
    share/icons/hicolor/scalable/apps/org.talvern.Quorbis.svg
    share/icons/hicolor/scalable/mimetypes/application-x-quorbis-catalogue.svg
  )
  for size in 16 22 24 32 48 64 128 256; do
    expected+=(share/icons/hicolor/${size}x${size}/apps/org.talvern.Quorbis.png)
  done
fi
for f in "${expected[@]}"; do
  [ -s "$usr/$f" ] || fail "not installed: /usr/$f"
done
for b in qrb quorbis; do
  [ -e "$usr/bin/$b" ] || continue
  [ -x "$usr/bin/$b" ] || fail "$b is not executable"
  if ldd "$usr/bin/$b" | grep -q "not found"; then fail "$b misses libraries"; fi
  # Nothing may point back into the build tree once installed.
  if readelf -d "$usr/bin/$b" | grep -Eq "R(UN)?PATH"; then fail "$b keeps a run path"; fi
done
# Everything lands under the prefix; nothing else in the scratch root.
stray=$(find "$root" -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$stray" ] || fail "installed outside the prefix: $stray"

if [ "$core_only" != ON ]; then
  need_tool desktop-file-validate
  need_tool appstreamcli
  desktop-file-validate "$usr/share/applications/org.talvern.Quorbis.desktop" \
    || fail "desktop-file-validate"
  appstreamcli validate --no-net "$usr/share/metainfo/org.talvern.Quorbis.metainfo.xml" >/dev/null \
    || fail "appstreamcli validate"
  grep -qx "MimeType=application/x-quorbis-catalogue;" "$usr/share/applications/org.talvern.Quorbis.desktop" \
    || fail "the desktop entry does not claim catalogues"
  grep -Eq "^Exec=quorbis %[fFuU]" "$usr/share/applications/org.talvern.Quorbis.desktop" \
    || fail "the desktop entry does not pass the file on"
fi

# The MIME package compiles and maps *.qrb to the catalogue type.
if command -v update-mime-database >/dev/null; then
  update-mime-database "$usr/share/mime" >/dev/null 2>&1 || fail "update-mime-database"
  grep -q "application/x-quorbis-catalogue:\*\.qrb" "$usr/share/mime/globs2" \
    || fail "*.qrb is not mapped to application/x-quorbis-catalogue"
fi

# The man pages render without warnings.
if command -v man >/dev/null; then
  for page in "$usr"/share/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "man page warnings in $(basename "$page"): $warnings"
  done
fi

# The completion offers the commands and a catalogue as the first argument.
completions=$(cd "$scratch" && touch music.qrb && bash -c '
  source "$1"
  COMP_WORDS=(qrb s); COMP_CWORD=1; _qrb; echo "${COMPREPLY[*]}"
  COMP_WORDS=(qrb ls mu); COMP_CWORD=2; COMPREPLY=(); _qrb; echo "${COMPREPLY[*]}"' _ \
  "$usr/share/bash-completion/completions/qrb")
[ "$completions" = $'scan show search\nmusic.qrb' ] || fail "bash completion gave: $completions"

# The installed qrb with no environment at all. The installed language files are
# marked so that the scan's default caption proves which files were read.
sed -i 's/^msgNewFolder=.*/msgNewFolder=Installed copy %1/' \
  "$usr/share/quorbis/QuorbisEng.lng" "$usr/share/quorbis/QuorbisRus.lng"
mkdir -p "$scratch/home" "$scratch/disk/docs"
printf 'hello\n' > "$scratch/disk/docs/readme.txt"
# Only the sanitizer builds' own options pass (they name no data folder).
sanitizer_env=()
for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
  [ -n "${!v:-}" ] && sanitizer_env+=("$v=${!v}")
done
run_qrb() { env -i HOME="$scratch/home" PATH=/usr/bin:/bin "${sanitizer_env[@]}" "$usr/bin/qrb" "$@"; }
catalogue=$scratch/home/test.qrb
run_qrb create "$catalogue" || fail "qrb create"
run_qrb scan "$catalogue" "$scratch/disk" --quick >/dev/null || fail "qrb scan"
listing=$(run_qrb ls "$catalogue") || fail "qrb ls"
grep -q "Installed copy" <<<"$listing" \
  || fail "the installed qrb did not read its installed language file: $listing"
folder_id=$(run_qrb ls "$catalogue" --json | grep -o '"id": *[0-9]*' | head -1 | grep -o '[0-9]*$')
grep -q "docs" <<<"$(run_qrb tree "$catalogue" "$folder_id")" || fail "qrb tree misses the scanned folder"

# The Debian package: its runtime dependencies, its files, and an install and
# removal with dpkg into a scratch root (no maintainer scripts are run there).
if [ "$core_only" != ON ]; then
  need_tool dpkg-deb
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null
  deb=$(ls "$scratch"/package/quorbis_*_amd64.deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  for p in libqt6widgets6 libqt6help6 libfbclient2 firebird3.0-server-core libsndfile1 \
      libopenmpt0 libgsm1 adwaita-icon-theme shared-mime-info; do
    grep -Eq "(^|, )$p( |,|$)" <<<"$depends" || fail "the package does not depend on $p"
  done
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for f in ./usr/bin/qrb ./usr/bin/quorbis ./usr/share/quorbis/QuorbisEng.qch \
      ./usr/share/applications/org.talvern.Quorbis.desktop ./usr/share/mime/packages/org.talvern.Quorbis.xml; do
    grep -qx "$f" <<<"$contents" || fail "the package lacks $f"
  done
  droot=$scratch/dpkg-root
  mkdir -p "$droot/var/lib/dpkg/info" "$droot/var/lib/dpkg/updates"
  touch "$droot/var/lib/dpkg/status"
  dpkg_scratch() {
    dpkg --instdir="$droot" --admindir="$droot/var/lib/dpkg" --force-not-root \
      --force-script-chrootless --force-depends "$@" >/dev/null 2>&1
  }
  dpkg_scratch -i "$deb" || fail "dpkg could not install the package"
  [ -x "$droot/usr/bin/qrb" ] || fail "dpkg did not install qrb"
  dpkg_scratch -r quorbis || fail "dpkg could not remove the package"
  left=$(find "$droot" -mindepth 1 -path "$droot/var" -prune -o -print)
  [ -z "$left" ] || fail "removing the package leaves: $left"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "install layout OK"
