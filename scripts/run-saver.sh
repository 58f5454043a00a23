#!/usr/bin/env bash
# Runs the saver full screen on the X display or, with only a Wayland compositor, on the
# compositor; with neither, or one the saver cannot open, renders one show cycle to PNG files
# and says where they are. Usage: run-saver.sh BUILD FRAMES
set -euo pipefail
build=$1
frames=$2

# A display to try: DISPLAY, WAYLAND_DISPLAY, or the compositor's default socket, which the
# saver connects to without WAYLAND_DISPLAY.
has_display() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] ||
    { [[ ${XDG_RUNTIME_DIR:-} == /* ]] && [ -S "$XDG_RUNTIME_DIR/wayland-0" ]; }
}

if has_display; then
  exec 3>&1
  # The saver is what tells whether the display can be reached: it says so in one line and
  # exits 255. Its standard error stays on the terminal and is kept to be read afterwards.
  errors=$(mktemp)
  trap 'rm -f "$errors"' EXIT
  echo "Any key, a click or moving the mouse stops the saver."
  set +e
  "$build/platform/host/lumissa" /s 2>&1 >&3 3>&- | tee "$errors" >&2
  status=${PIPESTATUS[0]}
  set -e
  unreachable='^lumissa: (no X display|cannot open the X display|cannot connect to the Wayland compositor)'
  if [ "$status" != 255 ] || ! grep -qE "$unreachable" "$errors"; then
    exit "$status"
  fi
fi

rm -rf "$frames"
"$build/tools/render/lumissa-render" --show --frames "$frames" --timeline "$frames/timeline.txt"
pictures=("$frames"/*.png)
echo "No display: rendered one show cycle, ${#pictures[@]} pictures, to $frames/"
