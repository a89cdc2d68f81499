#!/usr/bin/env bash
# Renders the theme icons' PNG sizes from melobar.svg (the application) and melobar-symbolic.svg
# (the status item) into <size>x<size>/NAME.png, for hosts without an SVG renderer. The PNGs
# are committed, so building needs no SVG renderer; run this again after changing the SVG.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  for name in melobar melobar-symbolic; do
    rsvg-convert --width "$size" --height "$size" "$name.svg" --output "${size}x${size}/$name.png"
  done
done
