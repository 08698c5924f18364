#!/usr/bin/env bash
# Draws the application icon's PNG sizes from data/desktop/icons/scalable.svg. Run it after
# changing the drawing and commit the PNGs; builds use the committed files.
set -euo pipefail
cd "$(dirname "$0")/../data/desktop/icons"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" scalable.svg -o "${size}x${size}.png"
done
