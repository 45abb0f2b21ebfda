#!/usr/bin/env bash
# Checks the Debian package on a clean Debian 12: makes a minimal chroot with
# debootstrap (unless CHROOT already holds one), installs the package with apt,
# creates, scans and lists a catalogue as an ordinary user, then purges the
# package and checks that none of its files is left. Needs root and the network.
# Usage: packaging/check-deb-chroot.sh PACKAGE.deb [CHROOT]
set -euo pipefail

deb=$(realpath "$1")
root=${2:-/tmp/quorbis-deb-chroot}
[ "$(id -u)" -eq 0 ] || { echo "run as root" >&2; exit 2; }

if [ ! -x "$root/usr/bin/apt-get" ]; then
  command -v debootstrap >/dev/null || apt-get install -y -qq --no-install-recommends debootstrap
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
fi
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT
cp "$deb" "$root/tmp/quorbis.deb"

chroot "$root" /bin/bash -euo pipefail -c '
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq /tmp/quorbis.deb >/dev/null
id reader >/dev/null 2>&1 || useradd -m reader
su reader -c "cd ~ && rm -f check.qrb && qrb create check.qrb \
  && qrb scan check.qrb /usr/share/doc/libc6 --caption Docs >/dev/null && qrb ls check.qrb" | grep -q Docs
echo "installed; qrb works for an ordinary user"
dpkg-query -L quorbis | while read -r f; do [ -d "$f" ] || echo "$f"; done > /tmp/quorbis-files
apt-get purge -y -qq quorbis >/dev/null
left=0
while read -r f; do [ -e "$f" ] && { echo "left behind: $f"; left=1; }; done < /tmp/quorbis-files
grep -q quorbis /usr/share/mime/globs2 && { echo "the MIME type stays registered"; left=1; }
[ "$left" -eq 0 ] && echo "purged; nothing left"
exit "$left"
'
