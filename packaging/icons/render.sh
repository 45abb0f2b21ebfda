#!/usr/bin/env bash
# Renders the hicolor PNGs from quorbis.svg (needs rsvg-convert, librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" quorbis.svg -o "quorbis-$size.png"
done
