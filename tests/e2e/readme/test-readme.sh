#!/usr/bin/env bash
# Runs every command of README.md's sh blocks, as written, in a fresh copy of the source tree,
# and checks that each does what the README says. A command that this script does not know
# fails the test, so the README cannot gain a command that nothing runs. The package that the
# README installs is removed again at the end. Needs root, as CI runs it. Usage: test-readme.sh
# shellcheck disable=SC2015  # in "test && pass || fail", pass never fails
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
# shellcheck source=../package/lib.sh
source "$source_dir/tests/e2e/package/lib.sh"

# The commands run as a user types them, not as part of the make that runs this script.
unset MAKEFLAGS MAKELEVEL MFLAGS

require tar make Xvfb xdotool import identify compare file dpkg-query apt-get sway swaymsg grim wtype
[ "$(id -u)" = 0 ] || sudo -n true 2>/dev/null || die "installing the package needs root or sudo without a password"
package_installed && die "lumissa is installed on this machine already; remove it first (apt-get remove lumissa)"

work=$(mktemp -d)
chmod 755 "$work"
tree=$work/tree
cleanup() {
  stop_started
  if package_installed; then
    as_root timeout 300 apt-get remove -y -qq lumissa >/dev/null 2>&1 || echo "FAIL: could not remove lumissa" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# The source tree without build output, as a fresh checkout has it.
mkdir -p "$tree"
tar -C "$source_dir" --anchored --exclude=./build* --exclude=./out --exclude=./.git -cf - . | tar -C "$tree" -xf -

# A root shell has no need of sudo, and a fresh machine may not have it.
if [ "$(id -u)" = 0 ] && ! command -v sudo >/dev/null; then
  mkdir -p "$work/bin"
  printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
  chmod +x "$work/bin/sudo"
  PATH=$work/bin:$PATH
fi

# Lines of the ```sh blocks, without their trailing comments.
readme_commands() {
  awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside' "$1" |
    sed -E 's/[[:space:]]+#.*$//; s/^[[:space:]]+//' | grep -v '^$'
}

# run_ok SECONDS COMMAND [ANSWER]: the command in the copy, bounded, with ANSWER typed at its
# prompts; its output in $work/last.log.
run_ok() {
  local status=0
  printf '%s' "${3:-}" >"$work/answer"
  (cd "$tree" && timeout --kill-after=10 "$1" bash -c "$2") <"$work/answer" >"$work/last.log" 2>&1 ||
    status=$?
  if [ "$status" = 0 ]; then
    pass "$2"
    return 0
  fi
  fail "$2 (status $status):"
  tail -n 20 "$work/last.log" | sed 's/^/    /' >&2
  return 1
}

# The ticks of a timeline that call a renderer: one picture each.
drawing_ticks() { awk -F'\t' '$3 != "-"' "$1" | wc -l; }

# make run, as on a machine without the test packages: with no display it renders one show
# cycle, and builds neither tests nor the default preset; with a display the saver cannot
# open it renders the cycle too; with a display it says how to stop the saver and runs it full
# screen, which a key closes.
check_make_run() {
  local bare=tests/e2e/readme/without-test-packages.sh
  local rendered="No display: rendered one show cycle, [0-9]+ pictures, to out/show-frames/"
  if run_ok 1800 "$bare env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR make run"; then
    local frames drawings
    frames=$(find "$tree/out/show-frames" -name '*.png' | wc -l)
    drawings=$(drawing_ticks "$tree/out/show-frames/timeline.txt")
    grep -qx "No display: rendered one show cycle, $drawings pictures, to out/show-frames/" \
      "$work/last.log" && [ "$frames" = "$drawings" ] && [ "$drawings" -gt 0 ] &&
      pass "make run without a display or the test packages: $frames pictures in out/show-frames" ||
      fail "make run without a display: $frames pictures; it said: $(tail -n1 "$work/last.log")"
    [ ! -e "$tree/build/default" ] && pass "make run leaves the default preset alone" ||
      fail "make run built the default preset"
  fi
  if run_ok 600 "DISPLAY=:4711 $bare make run"; then
    grep -q "^lumissa: cannot open the X display ':4711'" "$work/last.log" &&
      grep -qxE "$rendered" "$work/last.log" &&
      pass "make run with a display the saver cannot open: the cycle is rendered" ||
      fail "make run with a display it cannot open said: $(tail -n2 "$work/last.log")"
  fi
  start_xvfb 800x600
  (cd "$tree" && DISPLAY=$display exec timeout --kill-after=10 600 "$bare" make run) </dev/null \
    >"$work/run.log" 2>&1 &
  local pid=$!
  track "$pid"
  if wait_for 300 screen_drawn; then
    pass "make run with a display: the saver draws full screen"
  else
    fail "make run with a display showed no picture within 300 s:"
    tail -n 20 "$work/run.log" | sed 's/^/    /' >&2
  fi
  grep -qx "Any key, a click or moving the mouse stops the saver." "$work/run.log" &&
    pass "make run says how to stop the saver" || fail "make run does not say how to stop the saver"
  DISPLAY=$display timeout 10 xdotool key space
  if wait_exit 15 "$pid"; then
    [ "$exit_code" = 0 ] && pass "a key ends make run, status 0" || fail "make run ended with status $exit_code"
  else
    fail "make run went on for 15 s after a key"
  fi
  stop_started
  check_make_run_wayland "$bare"
}

# The user that runs sway, which refuses to run as root: the one the other end-to-end tests
# use, made once.
sway_user=lumissa-e2e
ensure_sway_user() {
  id -u "$sway_user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --shell /usr/sbin/nologin "$sway_user" 2>/dev/null ||
    id -u "$sway_user" >/dev/null 2>&1
}

# start_sway: a headless sway of its own as $sway_user, in the runtime folder $sway_dir; sets
# wayland_display and sway_socket.
start_sway() {
  sway_dir=$work/sway
  mkdir -p "$sway_dir"
  printf 'output HEADLESS-1 mode 800x600\nxwayland disable\n' >"$sway_dir/config"
  chown -R "$sway_user:" "$sway_dir"
  chmod 700 "$sway_dir"
  setpriv --reuid="$sway_user" --regid="$(id -g "$sway_user")" --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$sway_dir" XDG_RUNTIME_DIR="$sway_dir" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$sway_dir/config" >"$work/sway.log" 2>&1 &
  track $!
  sway_ready() {
    wayland_display=$(find "$sway_dir" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n1)
    sway_socket=$(find "$sway_dir" -maxdepth 1 -type s -name 'sway-ipc.*' | head -n1)
    [ -n "$wayland_display" ] && [ -n "$sway_socket" ]
  }
  wait_for 20 sway_ready || die "sway did not start within 20 s: $(tail -n5 "$work/sway.log")"
}

# A command in the sway session, as its user.
in_sway() {
  setpriv --reuid="$sway_user" --regid="$(id -g "$sway_user")" --clear-groups \
    env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$sway_dir" WAYLAND_DISPLAY="$wayland_display" \
    SWAYSOCK="$sway_socket" timeout 20 "$@"
}

# True when sway shows the saver full screen and it has drawn: at least 16 colours on the output.
saver_on_sway() {
  in_sway swaymsg -t get_tree | grep -q '"name": "Screen Saver"' || return 1
  local n
  n=$(in_sway grim -t png - 2>/dev/null | identify -format '%k' - 2>/dev/null)
  [ -n "$n" ] && [ "$n" -ge 16 ]
}

# make run in a session with only WAYLAND_DISPLAY: the saver full screen on the compositor,
# which a key closes.
check_make_run_wayland() {
  ensure_sway_user || { fail "cannot make the user $sway_user that runs sway"; return; }
  start_sway
  (cd "$tree" && exec env -u DISPLAY XDG_RUNTIME_DIR="$sway_dir" WAYLAND_DISPLAY="$wayland_display" \
    timeout --kill-after=10 600 "$1" make run) </dev/null >"$work/run-wayland.log" 2>&1 &
  local pid=$!
  track "$pid"
  if wait_for 300 saver_on_sway; then
    pass "make run with only WAYLAND_DISPLAY: the saver draws full screen on the compositor"
  else
    fail "make run with only WAYLAND_DISPLAY showed no saver on the compositor within 300 s:"
    tail -n 20 "$work/run-wayland.log" | sed 's/^/    /' >&2
  fi
  grep -q "^No display" "$work/run-wayland.log" && fail "make run on Wayland rendered PNG files"
  grep -qx "Any key, a click or moving the mouse stops the saver." "$work/run-wayland.log" &&
    pass "make run on Wayland says how to stop the saver" ||
    fail "make run on Wayland does not say how to stop the saver"
  in_sway wtype -s 400 a
  if wait_exit 15 "$pid"; then
    [ "$exit_code" = 0 ] && pass "a key ends make run on Wayland, status 0" ||
      fail "make run on Wayland ended with status $exit_code"
  else
    fail "make run on Wayland went on for 15 s after a key"
  fi
  stop_started
}

# The installed saver's window mode: a window "Lumissa" shows the show until q ends it.
check_window_mode() {
  [ "$(command -v lumissa)" = /usr/bin/lumissa ] ||
    fail "lumissa is not the installed one here: '$(command -v lumissa)'"
  start_xvfb 800x600
  (cd "$tree" && DISPLAY=$display exec timeout --kill-after=10 120 bash -c "$1") </dev/null \
    >"$work/window.log" 2>&1 &
  local pid=$!
  track "$pid"
  if wait_for 60 screen_drawn; then
    pass "$1: the show in a window"
  else
    fail "$1 showed no picture within 60 s:"
    tail -n 20 "$work/window.log" | sed 's/^/    /' >&2
  fi
  # xdotool may complain of the window that q has just destroyed.
  DISPLAY=$display timeout 10 xdotool search --name '^Lumissa$' windowfocus --sync key q 2>/dev/null
  if wait_exit 15 "$pid"; then
    [ "$exit_code" = 0 ] && pass "q ends $1, status 0" || fail "$1 ended with status $exit_code"
  else
    fail "$1 went on for 15 s after q"
  fi
  stop_started
}

# make web: the static site of the page, its module and its scripts.
check_make_web() {
  run_ok 1800 "make web" || return
  local f missing=() found
  # Scripts and modules carry a hash of their content in their names.
  for f in index.html manifest.webmanifest sw.js 'page.*.js' 'lumissa-web.*.js' \
    'lumissa-web.*.wasm' 'lumissa-web-plain.*.js' 'lumissa-web-plain.*.wasm'; do
    found=$(find "$tree/build/web/site" -maxdepth 1 -name "$f" -size +0 | head -n1)
    [ -n "$found" ] || missing+=("$f")
  done
  [ ${#missing[@]} = 0 ] && pass "make web built the site in build/web/site" ||
    fail "make web left out of build/web/site: ${missing[*]}"
}

# The first line of the page at the address that make web-serve printed, and the type the
# server gives the module.
site_answers() {
  python3 - "$1" <<'PY'
import re, sys, urllib.request
base = sys.argv[1]
page = urllib.request.urlopen(base, timeout=10).read().decode()
module = re.search(r"lumissa-web\.[0-9a-f]+\.wasm", page)
if not module:
    sys.exit(1)
wasm = urllib.request.urlopen(base + module.group(0), timeout=10)
ok = "<canvas" in page and wasm.headers.get_content_type() == "application/wasm"
sys.exit(0 if ok else 1)
PY
}

# make web-serve: says where it serves the page, serves it there on 127.0.0.1 alone, with the
# module as application/wasm, until it is stopped.
check_make_web_serve() {
  (cd "$tree" && exec timeout --kill-after=10 600 make web-serve) </dev/null >"$work/serve.log" 2>&1 &
  local pid=$! address=""
  track "$pid"
  serving() { address=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$work/serve.log" | head -n1); [ -n "$address" ]; }
  if ! wait_for 900 serving; then
    fail "make web-serve printed no address:"
    tail -n 20 "$work/serve.log" | sed 's/^/    /' >&2
    stop_started
    return
  fi
  pass "make web-serve prints $address"
  wait_for 30 site_answers "$address" && pass "the page and its module come from $address" ||
    fail "$address does not serve the page with its module as application/wasm"
  stop_started
}

# make test is what CI runs (.ci/run), so it runs on every submission, this script included.
check_make_test() {
  grep -qx "make test" "$source_dir/.ci/run" && pass "make test is CI's command" ||
    fail ".ci/run does not run make test"
}

check_make_package() {
  run_ok 1800 "make package" || return
  local debs
  debs=$(find "$tree/build/pkg" -maxdepth 1 -name 'lumissa_*.deb' | wc -l)
  [ "$debs" = 1 ] && pass "make package built one lumissa_*.deb" || fail "make package left $debs .deb files"
  local named
  while read -r named; do
    [ -f "$tree/$named" ] && pass "make package built $named" || fail "make package did not build $named"
  done < <(grep -oE 'build/pkg/lumissa_[0-9][^ *]*\.deb' "$source_dir/README.md")
}

check_install() {
  run_ok 300 "$1" $'y\n' || return
  package_installed && pass "the package is installed" || fail "lumissa is not installed after: $1"
}

check_remove() {
  run_ok 300 "$1" $'y\n' || return
  package_installed && fail "lumissa is still installed after: $1" || pass "the package is removed"
  [ -e /usr/bin/lumissa-render ] && fail "/usr/bin/lumissa-render is left" || true
}

# check_windows_build COMMAND PRESET KIND: the command builds build/PRESET/lumissa.scr, a
# program file of that kind.
check_windows_build() {
  run_ok 1800 "$1" || return
  local kind
  kind=$(file -b "$tree/build/$2/lumissa.scr" 2>&1)
  [[ $kind == "$3"* ]] && pass "build/$2/lumissa.scr: $kind" || fail "build/$2/lumissa.scr: $kind"
}

check_windows_installer() {
  run_ok 1800 "make windows-installer" || return
  local kind
  kind=$(file -b "$tree/build/lumissa-setup.exe" 2>&1)
  [[ $kind == "PE32 executable (GUI)"*"Nullsoft Installer"* ]] &&
    pass "build/lumissa-setup.exe: $kind" || fail "build/lumissa-setup.exe: $kind"
}

# The committed contact sheet is the one the current figures give, pixel for pixel.
check_figures() {
  local committed=$source_dir/docs/figures.png drawn=$tree/docs/figures.png
  rm -f "$drawn"
  run_ok 1800 "make figures" || return
  [ -f "$committed" ] || { fail "docs/figures.png is not in the tree"; return; }
  local differing
  differing=$(compare -metric AE "$committed" "$drawn" null: 2>&1)
  [ "$differing" = 0 ] && pass "docs/figures.png is what make figures draws" ||
    fail "docs/figures.png differs from what make figures draws ($differing pixels): run make figures"
}

# The value of option $2 in command $1.
option() { sed -nE "s/.*$2[ =]([^ ]+).*/\1/p" <<<"$1"; }

check_render() {
  [ "$(command -v lumissa-render)" = /usr/bin/lumissa-render ] ||
    fail "lumissa-render is not the installed one here: '$(command -v lumissa-render)'"
  local cmd=$1
  run_ok 600 "$cmd" || return
  local output trace frames timeline
  output=$(option "$cmd" --output)
  trace=$(option "$cmd" --trace)
  frames=$(option "$cmd" --frames)
  timeline=$(option "$cmd" --timeline)
  if [ -n "$output" ]; then
    local size
    size=$(option "$cmd" --size)
    [ "$(identify -format '%m %wx%h' "$tree/$output" 2>&1)" = "PNG ${size:-1024x768}" ] &&
      pass "$output is a ${size:-1024x768} PNG" || fail "$output is not a ${size:-1024x768} PNG"
  fi
  if [ "$trace" = - ]; then
    if grep -qvE '^[A-Za-z]+( -?[0-9]+| 0x[0-9A-F]{8})*$' "$work/last.log"; then
      fail "the output holds more than trace lines"
    elif grep -q '^LineTo ' "$work/last.log"; then
      pass "the trace lists the drawing calls"
    else
      fail "the trace has no LineTo"
    fi
  fi
  # One cycle: one restart tick, the last one, and a picture for every other tick.
  if [ -n "$timeline" ]; then
    local restarts
    restarts=$(awk -F'\t' '$3 == "-" { n++; last = NR } END { print n + 0, (last == NR) }' \
      "$tree/$timeline")
    [ "$restarts" = "1 1" ] && pass "$timeline is one cycle, the restart last" ||
      fail "$timeline: restart ticks and last-line flag $restarts, not one cycle"
  fi
  if [ -n "$frames" ] && [ -n "$timeline" ]; then
    local n drawings
    n=$(find "$tree/$frames" -name '*.png' | wc -l)
    drawings=$(drawing_ticks "$tree/$timeline")
    [ "$n" = "$drawings" ] && [ "$n" -gt 0 ] && pass "$frames holds a picture for each of the $n drawings" ||
      fail "$frames holds $n pictures for $drawings drawings"
  elif [ -n "$frames" ]; then
    fail "$cmd: --frames without --timeline, so nothing tells how many pictures are due"
  fi
}

mapfile -t commands < <(readme_commands "$source_dir/README.md")
[ ${#commands[@]} -gt 0 ] || die "README.md has no sh blocks"
deferred=()
for cmd in "${commands[@]}"; do
  case "$cmd" in
    "make run") check_make_run ;;
    "make test") check_make_test ;;
    "make package") check_make_package ;;
    "sudo apt-get install ./build/pkg/lumissa_"*".deb") check_install "$cmd" ;;
    # The window mode runs the installed saver; removal comes last, once the commands that
    # use the installed programs have run.
    "lumissa --window" | "sudo apt-get remove lumissa") deferred+=("$cmd") ;;
    "cmake --preset windows" | "cmake --preset windows64") run_ok 600 "$cmd" ;;
    "cmake --build --preset windows") check_windows_build "$cmd" windows "PE32 executable (GUI) Intel 80386" ;;
    "cmake --build --preset windows64") check_windows_build "$cmd" windows64 "PE32+ executable (GUI) x86-64" ;;
    "make windows-installer") check_windows_installer ;;
    "make figures") check_figures ;;
    "make web") check_make_web ;;
    "make web-serve") check_make_web_serve ;;
    "lumissa-render "*) check_render "$cmd" ;;
    *) fail "README.md has a command that no test runs: $cmd" ;;
  esac
done
for cmd in "${deferred[@]}"; do
  case "$cmd" in
    "lumissa --window") check_window_mode "$cmd" ;;
    *) check_remove "$cmd" ;;
  esac
done

summary readme
