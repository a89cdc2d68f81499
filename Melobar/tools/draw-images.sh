#!/usr/bin/env bash
# Draws the program's pictures with ImageMagick into Melobar/resources/: the status-bar note
# (18 x 18 and its @2x variant, black on transparent) and the panel's placeholder artwork. The
# panel's button signs are glyphs of the symbol font (make-symbol-font.py).
# The results are committed; run this only to change them.
set -euo pipefail
out="$(cd "$(dirname "$0")/../resources" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Two beamed eighth notes, drawn large and scaled down for smooth edges.
convert -size 144x144 xc:none -fill black \
  -draw "push graphic-context translate 41,114 rotate -22 ellipse 0,0 21,15 0,360 pop graphic-context" \
  -draw "push graphic-context translate 107,100 rotate -22 ellipse 0,0 21,15 0,360 pop graphic-context" \
  -draw "rectangle 53,32 61,112" -draw "rectangle 119,18 127,98" \
  -draw "polygon 53,30 127,14 127,40 53,56" "$work/note.png"
convert "$work/note.png" -filter Lanczos -resize 18x18 -strip PNG32:"$out/StatusBarButtonImage.png"
convert "$work/note.png" -filter Lanczos -resize 36x36 -strip PNG32:"$out/StatusBarButtonImage@2x.png"

# The same note, grey, on a dark square.
convert "$work/note.png" -alpha extract -background '#9a9aa2' -alpha shape -resize 112x112 \
  "$work/note-grey.png"
convert -size 256x256 gradient:'#4a4a52'-'#2c2c31' "$work/note-grey.png" -gravity center \
  -composite -strip PNG24:"$out/ArtworkPlaceholder.png"
