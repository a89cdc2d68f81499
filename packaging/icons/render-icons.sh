#!/usr/bin/env bash
# Renders the theme icon's PNG sizes from melobar.svg into <size>x<size>/melobar.png (the status
# item's melobar-symbolic.svg stays SVG only, as symbolic icons are). The PNGs
# are committed, so building needs no SVG renderer; run this again after changing the SVG.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert --width "$size" --height "$size" melobar.svg --output "${size}x${size}/melobar.png"
done
