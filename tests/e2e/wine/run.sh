#!/usr/bin/env bash
# End-to-end tests of the Windows build under Wine in Xvfb: the program file, lumissa.scr full
# screen and as a preview, its closing rules, the about box, the exit codes, and the figures'
# pixels beside lumissa-render's. Every wait is bounded; Xvfb and the wineserver are stopped at
# the end, whatever happens.
# Usage: run.sh WINDOWS_BUILD_DIR LUMISSA_RENDER
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 WINDOWS_BUILD_DIR LUMISSA_RENDER" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
render=$2
scr=$build/lumissa.scr
probe=$build/lumissa-probe.exe
figure=$build/lumissa-figure.exe
width=640
height=480

for tool in wine wineboot wineserver Xvfb xdotool import compare file i686-w64-mingw32-objdump timeout; do
    if ! command -v "$tool" >/dev/null; then
        # CI installs everything: there a missing tool is a failure, not a skip.
        if [ "${CI:-}" = true ]; then
            echo "wine tests: $tool is not installed" >&2
            exit 1
        fi
        echo "wine tests skipped: $tool is not installed"
        exit 0
    fi
done
for f in "$scr" "$probe" "$figure" "$render"; do
    [ -e "$f" ] || { echo "missing: $f" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=""
passed=0
failed=0

# Ends what this script started and still runs: its own background jobs, the wineserver of
# its prefix with every program in it, then Xvfb.
cleanup() {
    local pid
    for pid in $(jobs -p); do
        [ "$pid" = "$xvfb_pid" ] || kill "$pid" 2>/dev/null
    done
    if [ -d "$work/prefix" ]; then timeout 30 wineserver -k 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

pass() {
    passed=$((passed + 1))
    echo "ok - $1"
}

fail() {
    failed=$((failed + 1))
    echo "FAIL - $1"
}

# check NAME COMMAND...: one test, passing when the command succeeds.
check() {
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}

# has_line FILE LINE: the file holds exactly that line.
has_line() {
    grep -qxF -- "$2" "$1" || { echo "  no line '$2' in:" >&2; sed 's/^/    /' "$1" >&2; return 1; }
}

# The Windows path of a file of this machine, through Wine's drive Z:.
winpath() {
    printf 'Z:%s' "${1//\//\\}"
}

start_display() {
    Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
}

# A fresh 32-bit prefix. Without a window manager Wine's own windows need Managed=N and
# Decorated=N to get keys at once; the Mono and Gecko installers are left out.
start_wine() {
    export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all HOME=$work/home
    export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
    export LC_ALL=C.UTF-8  # a Latin code page (1252): Cyrillic text survives only in wide form
    mkdir -p "$HOME" "$WINEPREFIX"
    timeout 30 wineserver -p
    timeout 240 wineboot -i >"$work/wineboot.log" 2>&1 ||
        { echo "wineboot failed" >&2; cat "$work/wineboot.log" >&2; exit 1; }
    for value in Managed Decorated; do
        timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /d N /f >/dev/null 2>&1
    done
}

# start_scr NAME ARGS...: runs lumissa.scr in the background; its PID lands in $scr_pid.
start_scr() {
    local name=$1
    shift
    wine "$scr" "$@" >"$work/$name.out" 2>&1 &
    scr_pid=$!
}

# wait_exit PID SECONDS: waits for the process to end and sets $exit_code; 1 if it did not.
wait_exit() {
    local pid=$1 tenths=$(($2 * 10))
    for _ in $(seq "$tenths"); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        exit_code=timeout
        return 1
    fi
    wait "$pid"
    exit_code=$?
}

# exits_with CODE SECONDS PID: the process ends within the time, with that code.
exits_with() {
    wait_exit "$3" "$2"
    [ "$exit_code" = "$1" ] || { echo "  exit code $exit_code, expected $1" >&2; return 1; }
}

still_running() {
    kill -0 "$1" 2>/dev/null || { echo "  the saver has ended" >&2; return 1; }
}

# find_window OUT CLASS TITLE [MS]: the probe's description of a visible top-level window.
find_window() {
    timeout 60 wine "$probe" find "$2" "$3" "${4:-20000}" >"$1" 2>&1
}

# The number of pixels that differ between two pictures (compare exits 1 when they differ).
differing_pixels() {
    local count
    count=$(compare -metric AE "$1" "$2" null: 2>&1)
    [[ $count =~ ^[0-9]+$ ]] || { echo "  compare: $count" >&2; return 1; }
    echo "$count"
}

# Polls the screen until it shows the reference picture, for at most 60 seconds.
screen_becomes() {
    local diff=""
    for _ in $(seq 120); do
        import -window root "$work/screen.png" 2>/dev/null &&
            diff=$(differing_pixels "$work/screen.png" "$1") && [ "$diff" = 0 ] && return 0
        sleep 0.5
    done
    echo "  the screen never showed the reference picture: $diff pixels differ" >&2
    return 1
}

test_program_file() {
    local kind
    kind=$(file -b "$scr")
    check "lumissa.scr is a 32-bit GUI program ($kind)" grep -q '^PE32 executable (GUI) Intel 80386' <<<"$kind"
    i686-w64-mingw32-objdump -p "$scr" | sed -n 's/^[[:space:]]*DLL Name: //p' >"$work/imports"
    local dll missing=""
    while read -r dll; do
        # The system's DLLs are those that a fresh prefix holds; MinGW's runtime is not one.
        if ! find "$WINEPREFIX/drive_c/windows/system32" -maxdepth 1 -iname "$dll" | grep -q .; then
            missing+=" $dll"
        fi
    done <"$work/imports"
    check "lumissa.scr imports only system DLLs ($(tr '\n' ' ' <"$work/imports"))" \
        test -s "$work/imports" -a -z "$missing"
    [ -z "$missing" ] || echo "  not system DLLs:$missing" >&2
}

test_resources() {
    local out=$work/resources
    timeout 60 wine "$probe" resources "$(winpath "$scr")" >"$out" 2>&1
    check "dialog 2003 is in resource language Russian" has_line "$out" "dialog_russian=1"
    check "icon group 101 is in resource language Russian" has_line "$out" "icon_group_russian=1"
    check "the program has one icon group" has_line "$out" "icon_groups=1"
    check "dialog 2003 is a classic template, caption and no system menu" \
        has_line "$out" "dialog_style=0x00C000C0 0x00000000"
    check "dialog 2003 has its place, size and five controls" \
        has_line "$out" "dialog_box=100 100 186 105 controls 5"
    check "the resource script is read as UTF-8" has_line "$out" "dialog_caption=Лумисса"
}

# The full-screen window, the Julia set after the first tick, and the movement rule.
test_full_screen() {
    xdotool mousemove 200 200
    timeout 120 "$render" --figure julia --size "${width}x${height}" --output "$work/julia.png" ||
        { fail "lumissa-render draws the reference Julia set"; return; }
    start_scr full-screen /s
    local out=$work/full-screen.window
    check "/s opens the full-screen saver window" find_window "$out" WindowsScreenSaverClass "Screen Saver"
    check "the saver window has popup, visible, clip-siblings and clip-children styles" \
        has_line "$out" "style=0x96000000"
    check "the saver window is topmost" has_line "$out" "exstyle=0x00000008"
    check "the saver class has CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW" \
        has_line "$out" "classstyle=0x0000002B"
    check "the saver window covers the screen" has_line "$out" "rect=0 0 $width $height"
    check "after the first tick the screen is pixel-identical to lumissa-render's Julia set" \
        screen_becomes "$work/julia.png"
    xdotool mousemove_relative -- 2 0
    sleep 1.5
    check "a 2-pixel mouse movement leaves the saver running" still_running "$scr_pid"
    xdotool mousemove_relative -- 10 0
    check "a 10-pixel mouse movement ends the saver with exit code 0" exits_with 0 20 "$scr_pid"
}

# closes_on NAME COMMAND...: a full-screen saver ends with exit code 0 after the command.
closes_on() {
    local name=$1
    shift
    xdotool mousemove 300 300
    start_scr "close-$name" /s
    if ! find_window "$work/close-$name.window" WindowsScreenSaverClass "Screen Saver"; then
        fail "$name ends the saver: no saver window"
        kill "$scr_pid" 2>/dev/null
        return
    fi
    "$@"
    check "$name ends the saver with exit code 0" exits_with 0 20 "$scr_pid"
}

# A window of another program takes the foreground.
activate_other_window() {
    timeout 60 wine "$probe" activate >/dev/null 2>&1
}

test_closing() {
    closes_on "a key" xdotool key a
    closes_on "a mouse button" xdotool click 1
    closes_on "deactivation" activate_other_window
    # A second /s brings the running saver forward and ends at once.
    xdotool mousemove 300 300
    start_scr first /s
    local first=$scr_pid
    if ! find_window "$work/first.window" WindowsScreenSaverClass "Screen Saver"; then
        fail "a second /s: no first saver window"
        kill "$first" 2>/dev/null
        return
    fi
    start_scr second /s
    check "a second /s ends with exit code 0 while one runs" exits_with 0 20 "$scr_pid"
    check "the running saver stays" still_running "$first"
    xdotool key space
    wait_exit "$first" 20
}

# test_dialog NAME ARGS...: the about box, found by its window class; Esc leaves it open and
# Enter ends it with the dialog's result, 1.
test_dialog() {
    local name=$1
    shift
    start_scr "$name" "$@"
    local out=$work/$name.window
    check "$name shows dialog 2003" find_window "$out" '#32770' '*'
    if grep -qxE 'acp=(1251|65001)' "$out"; then
        echo "  the prefix's ANSI code page holds Cyrillic: the next checks cannot tell the forms apart" >&2
    fi
    check "$name: the dialog is a wide-character window" has_line "$out" "unicode=1"
    check "$name: the Cyrillic caption shows as written" has_line "$out" "title=Лумисса"
    check "$name: the version line shows as written" \
        has_line "$out" "control=65535 Static 0x50020000 Лумисса v. 08.2004"
    check "$name: OK is the default push button" has_line "$out" "control=1 Button 0x50010001 OK"
    check "$name: the dialog has no system menu" \
        test $(($(sed -n 's/^style=//p' "$out") & 0x00080000)) -eq 0
    xdotool key Escape
    sleep 1.5
    check "$name: Esc leaves the dialog open" still_running "$scr_pid"
    xdotool key Return
    check "$name: Enter ends it with exit code 1" exits_with 1 20 "$scr_pid"
}

test_exit_codes() {
    local args
    for args in "/x" "-q 5" "/p 12345" "/p" "/a 100"; do
        # shellcheck disable=SC2086
        start_scr invalid $args
        check "'$args' exits with -1 (255)" exits_with 255 30 "$scr_pid"
    done
}

test_preview() {
    local out=$work/preview
    timeout 90 wine "$probe" preview "$(winpath "$scr")" 200 150 >"$out" 2>&1
    check "/p HWND opens the preview child" has_line "$out" "found=1"
    check "the preview is titled Preview" has_line "$out" "title=Preview"
    check "the preview has child, visible and clip-children styles" has_line "$out" "style=0x52000000"
    check "the preview fills its parent's client area" has_line "$out" "rect=0 0 200 150"
    check "input to the preview does not close it" has_line "$out" "closed_by_input=0"
    check "destroying the parent ends the preview with exit code 0" has_line "$out" "exit=0"
}

# figure_diff NAME RENDER_ARGS FIGURE_ARGS: one figure drawn with the Windows build's GDI
# and by lumissa-render, compared pixel for pixel; prints the number of differing pixels.
figure_diff() {
    local name=$1 size=320x240
    rm -f "$work/figure.ppm" "$work/figure.png"
    # shellcheck disable=SC2086
    timeout 60 "$render" --figure "$name" --size "$size" $2 --output "$work/figure.png" &&
        timeout 60 wine "$figure" "$name" 320 240 "$(winpath "$work/figure.ppm")" $3 \
            >/dev/null 2>&1 &&
        differing_pixels "$work/figure.ppm" "$work/figure.png"
}

figure_identical() {
    local diff
    if ! diff=$(figure_diff "$@") || [ "$diff" != 0 ]; then
        echo "  $1 $2: ${diff:-no picture} pixels differ" >&2
        return 1
    fi
}

# Figures that set single pixels and the line figures are identical on both platforms: the
# software device context breaks a line's exact ties as GDI does. Circles are the platform's
# own, so the circle field is only reported.
test_figures() {
    local name level diff
    for name in julia mandelbrot fern hopalong; do
        check "$name: Wine and Linux pixel-identical" figure_identical "$name" "" ""
    done
    for level in 1 3 8; do
        check "moire /$level: Wine and Linux pixel-identical" \
            figure_identical moire "--divisor $level" "$level"
    done
    for name in dragon:0 dragon:9 dragon:18 carpet:0 carpet:3 carpet:5 koch:3 koch:6 \
        koch-diamond:3 koch-diamond:5 thue-morse:8 thue-morse:18 triangle:4 triangle:9; do
        level=${name#*:}
        check "${name%:*} level $level: Wine and Linux pixel-identical" \
            figure_identical "${name%:*}" "--level $level" "$level"
    done
    diff=$(figure_diff circles "" "" 2>/dev/null) || diff="?"
    echo "note - circles: $diff pixels differ between Wine and Linux"
}

start_display
start_wine
test_program_file
test_resources
test_full_screen
test_closing
test_dialog "/c" /c
test_dialog "no switch"
test_exit_codes
test_preview
test_figures
echo "wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
