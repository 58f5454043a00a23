#!/usr/bin/env bash
# Draws the contact sheet of the twelve figures: each one drawn by lumissa-render on a fresh
# full-HD screen, 1920 x 1080, as the show draws it there (a growing figure at the last level
# the show draws), then scaled down to a fifth, 384 x 216, each tile pixel the average of the
# 5 x 5 screen pixels it covers; in show order, labelled, four to a row.
# Usage: make-figures.sh RENDER_TOOL OUTPUT.png
set -euo pipefail
render=$1
output=$2
screen=1920x1080
tile=384x216

# name | label | options of lumissa-render
figures=(
  "julia|Julia set|"
  "dragon|Heighway dragon, level 18|--level 18"
  "koch|Koch curve, level 6|--level 6"
  "mandelbrot|Mandelbrot set|"
  "koch-diamond|Koch diamond, level 5|--level 5"
  "moire|Moiré rings, divisor 8|--divisor 8"
  "fern|Barnsley fern|"
  "hopalong|Hopalong attractor|"
  "thue-morse|Thue–Morse walk, level 18|--level 18"
  "triangle|Sierpinski triangle, level 9|--level 9"
  "carpet|Sierpinski carpet, level 5|--level 5"
  "circles|Expanding circles|"
)

font=$(fc-match -f '%{file}' 'DejaVu Sans')
case "$font" in
  *DejaVuSans*) ;;
  *) echo "make-figures.sh: the DejaVu Sans font is missing (fonts-dejavu-core)" >&2; exit 1 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tiles=()
for entry in "${figures[@]}"; do
  IFS='|' read -r name label options <<<"$entry"
  # shellcheck disable=SC2086  # the options are separate words
  "$render" --figure "$name" $options --size "$screen" --output "$work/$name-screen.png"
  # -scale averages the pixels each tile pixel covers (a box filter), unlike -sample.
  convert "$work/$name-screen.png" -scale "$tile!" "$work/$name.png"
  tiles+=(-label "$label" "$work/$name.png")
done

# No time stamps in the file, so that the same pictures give the same bytes.
montage -font "$font" -pointsize 18 -fill '#e8e8e8' -background '#202020' \
  "${tiles[@]}" -tile 4x -geometry +8+8 \
  -depth 8 -strip -define png:exclude-chunk=date,time "$work/sheet.png"
mv "$work/sheet.png" "$output"
echo "Wrote $output"
