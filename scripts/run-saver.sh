#!/usr/bin/env bash
# Runs the saver full screen on the display, or with no display renders one show cycle to
# PNG files and says where they are.
set -euo pipefail
build=$1
frames=$2
saver="$build/platform/host/x11/lumissa"
if [ -n "${DISPLAY:-}" ] && [ -x "$saver" ] && command -v xdpyinfo >/dev/null && xdpyinfo >/dev/null 2>&1; then
  exec "$saver" /s
fi
rm -rf "$frames"
"$build/tools/render/lumissa-render" --show --frames "$frames" --timeline "$frames/timeline.txt"
echo "No display: rendered one show cycle, $(ls "$frames"/*.png | wc -l) pictures, to $frames/"
