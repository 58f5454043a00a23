#!/usr/bin/env bash
# End-to-end tests of the Windows build under Wine in Xvfb: the program file and its resources,
# lumissa.scr full screen (one at a time) and as a preview, the preview's drawing calls, its
# closing rules, the about box and its owner, the exit codes, the figures' pixels beside
# lumissa-render's, and a display scaled to 150 %. The build is 32-bit or 64-bit, and the
# prefix is of its kind. Every wait is bounded; Xvfb and the wineserver are stopped at the
# end, whatever happens.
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
# The build's processor: its kind of program file, manifest, objdump and Wine prefix.
case $(file -b "$scr" 2>/dev/null) in
    PE32+*) arch=win64 kind='PE32+ executable (GUI) x86-64' manifest_arch=amd64 triplet=x86_64 ;;
    *) arch=win32 kind='PE32 executable (GUI) Intel 80386' manifest_arch=x86 triplet=i686 ;;
esac

# shellcheck source=../need-tools.sh
. "$(dirname "$0")/../need-tools.sh"
need_tools wine wine wineboot wineserver Xvfb xdotool import compare file \
    $triplet-w64-mingw32-objdump wrestool timeout
for f in "$scr" "$probe" "$figure" "$render"; do
    [ -e "$f" ] || { echo "missing: $f" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=""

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

# shellcheck source=../checks.sh
. "$(dirname "$0")/../checks.sh"

# The Windows path of a file of this machine, through Wine's drive Z:.
winpath() {
    printf 'Z:%s' "${1//\//\\}"
}

# -noreset: when its last client goes, the server would reset and refuse a client that
# connects meanwhile.
start_display() {
    Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset 3>"$work/display" \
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

# A fresh prefix of the build's kind. Without a window manager Wine's own windows need Managed=N and
# Decorated=N to get keys at once; the Mono and Gecko installers are left out.
start_wine() {
    export WINEPREFIX=$work/prefix WINEARCH=$arch WINEDEBUG=-all HOME=$work/home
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
    local found
    found=$(file -b "$scr")
    check "lumissa.scr is a $arch GUI program ($found)" grep -qF "$kind" <<<"$found"
    $triplet-w64-mingw32-objdump -p "$scr" | sed -n 's/^[[:space:]]*DLL Name: //p' >"$work/imports"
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
    test_icon_resources "$out"
    test_name_and_version "$out"
    test_manifest "$out"
    test_resource_list
}

# Icon group 101: the 32 x 32, 16-colour icon 1 of 744 bytes first, then 16, 48 and 256
# pixel images; the system picks an image of each size as it is, unscaled.
test_icon_resources() {
    check "icon 1 is the 32 x 32, 16-colour image of 744 bytes" \
        has_line "$1" "icon=32x32 colours 16 bits 4 bytes 744 id 1 stored"
    check "icon group 101 holds 32, 16, 48 and 256 pixel images" has_line "$1" "icon_sides=32 16 48 256"
    local side
    for side in 16 32 48 256; do
        check "a $side-pixel icon is the group's own $side x $side image" \
            grep -qxE "icon_for_$side=id [1-4] ${side}x$side" "$1"
    done
}

# The expected FILEVERSION: the project's version, as lumissa-render prints it, in four parts.
four_part_version() {
    local version parts
    version=$("$render" --version | sed -n 's/^lumissa-render //p')
    IFS=. read -ra parts <<<"$version"
    while [ ${#parts[@]} -lt 4 ]; do parts+=(0); done
    (IFS=.; echo "${parts[*]:0:4}")
}

# String 1 names the saver in the Screen Saver settings; the version resource carries the
# version that the Linux programs print, from the same build setting.
test_name_and_version() {
    local version text
    version=$(four_part_version)
    text=$("$render" --version | sed -n 's/^lumissa-render //p')
    check "string 1, the settings list's name, is Lumissa" has_line "$1" "string_1=Lumissa"
    check "string 1 is stored in English (United States)" has_line "$1" "string_1_english=1"
    check "the file version is the project's ($version)" has_line "$1" "version_file=$version"
    check "the product version is the project's ($version)" has_line "$1" "version_product=$version"
    check "the version strings are found through the translation listed" \
        has_line "$1" 'version_translation=\StringFileInfo\040904B0\'
    check "the version strings give the version as text ($text)" \
        has_line "$1" "version_FileVersion=$text"
    check "the product version string too" has_line "$1" "version_ProductVersion=$text"
    check "the product is Lumissa" has_line "$1" "version_ProductName=Lumissa"
    check "the copyright names the Lumissa authors" \
        has_line "$1" "version_LegalCopyright=© The Lumissa authors"
    check "the file has a description" grep -qE '^version_FileDescription=.+' "$1"
    check "the file is a Win32 application" has_line "$1" "version_type=0x00040004 0x00000001"
}

# The manifest as the loader reads it: per-monitor DPI awareness (version 2, else 1) with the
# older setting beside it, no elevation, and Windows 7, 8, 8.1 and 10/11 supported.
test_manifest() {
    check "the manifest asks for per-monitor DPI awareness, version 2 first" \
        has_line "$1" "manifest_dpiAwareness=PerMonitorV2, PerMonitor"
    check "the manifest keeps dpiAware for systems before Windows 10" \
        has_line "$1" "manifest_dpiAware=true/pm"
    check "the manifest runs the saver as its invoker" \
        has_line "$1" "manifest_run_level=asInvoker uiAccess 0"
    local id
    for id in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
        1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
        check "the manifest lists supported system {$id}" has_line "$1" "manifest_os={$id}"
    done
    check "the manifest lists only those four" test "$(grep -c '^manifest_os=' "$1")" = 4
    check "the manifest names the program's processor, $manifest_arch" \
        has_line "$1" "manifest_architecture=$manifest_arch"
}

# The resource directory as wrestool reads it from the file, outside Wine: the icons of the
# group in Russian, as dialog 2003; string block 1, the version and the manifest in English.
test_resource_list() {
    wrestool -l "$scr" >"$work/wrestool" 2>&1
    sed 's/^/  /' "$work/wrestool"
    local type name language
    while read -r type name language; do
        check "wrestool lists resource type $type, name $name, language $language" \
            grep -qE -- "^--type=$type --name=$name --language=$language " "$work/wrestool"
    done <<'LIST'
3 1 1049
3 2 1049
3 3 1049
3 4 1049
5 2003 1049
6 1 1033
14 101 1049
16 1 1033
24 1 1033
LIST
    check "wrestool lists icon 1 at 744 bytes" grep -qE -- "^--type=3 --name=1 .*size=744\]" "$work/wrestool"
    check "wrestool lists nothing else" test "$(wc -l <"$work/wrestool")" = 9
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
    closes_on "the wheel" xdotool click 5
    closes_on "the horizontal wheel" xdotool click 6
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

# /c:HWND: the box is owned by that window, which stays disabled while the box is open and
# is enabled again once OK has closed it.
test_owner() {
    local out=$work/owner
    timeout 90 wine "$probe" owner "$(winpath "$scr")" >"$out" 2>&1
    check "/c:HWND: the window named is not the foreground one" \
        has_line "$out" "owner_in_foreground=0"
    check "/c:HWND shows dialog 2003" has_line "$out" "found=1"
    check "/c:HWND: the dialog is owned by that window" has_line "$out" "owned_by_probe=1"
    check "/c:HWND: the owner is disabled while the dialog is open" \
        has_line "$out" "owner_enabled_while_open=0"
    check "/c:HWND: OK ends the dialog with exit code 1" has_line "$out" "exit=1"
    check "/c:HWND: the owner is enabled again afterwards" has_line "$out" "owner_enabled_after=1"
}

# race_gives_one_saver COUNT: COUNT /s started at once give one saver window; the others
# end with 0, and so does the one that runs, on a key.
race_gives_one_saver() {
    local out=$work/race
    timeout 90 wine "$probe" race "$(winpath "$scr")" "$1" >"$out" 2>&1
    local zeros
    zeros=$(printf '0 %.0s' $(seq $(($1 - 1))))
    has_line "$out" "started=$1" && has_line "$out" "ended=${zeros% }" &&
        has_line "$out" "saver_windows=1" && has_line "$out" "last_exit=0"
}

# Savers started together race for the screen: exactly one wins, every time. Without an
# atomic claim two at once both run now and then, twenty at once mostly.
test_race() {
    local round
    for round in 1 2 3 4 5 6 7 8; do
        check "two /s at once, round $round: one saver window, the other ends with 0" \
            race_gives_one_saver 2
    done
    for round in 1 2 3; do
        check "twenty /s at once, round $round: one saver window, the others end with 0" \
            race_gives_one_saver 20
    done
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

# The drawing calls of a Wine relay trace in lumissa-render's trace format: the saver's
# calls of SetPixel, MoveToEx, LineTo and CreatePen, their numbers in hexadecimal.
relay_to_trace() {
    sed -n 's/^[0-9a-f]*:Call gdi32\.\(SetPixel\|MoveToEx\|LineTo\|CreatePen\)(\([0-9a-f,]*\)) .*/\1,\2/p' "$1" |
        awk -F, '
            function num(h,    v, i) {
                v = 0
                for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1
                return v >= 2147483648 ? v - 4294967296 : v
            }
            $1 == "SetPixel" { printf "SetPixel %d %d 0x%s\n", num($3), num($4), toupper($5) }
            $1 == "MoveToEx" || $1 == "LineTo" { printf "%s %d %d\n", $1, num($3), num($4) }
            $1 == "CreatePen" { printf "CreatePen 0x%s\n", toupper($4) }'
}

# trace_is_show_start WINE LINUX: the calls the preview made are the first calls of the show
# as lumissa-render makes them, in order, with the same positions and colours.
trace_is_show_start() {
    local lines
    lines=$(wc -l <"$1")
    [ "$lines" -gt 0 ] || { echo "  the preview made no drawing call" >&2; return 1; }
    head -n "$lines" "$2" | cmp -s - "$1" && return 0
    echo "  first difference (preview, then lumissa-render):" >&2
    diff <(head -n "$lines" "$2") "$1" | head -n 6 >&2
    return 1
}

# The preview's drawing, seen through the relay trace of the saver process while it runs in
# the probe's window (pixels of a child window of another process do not show under Wine):
# the Julia set of the first tick, then the growing dragon, as lumissa-render's show traces
# them at the preview's size.
test_preview_drawing() {
    local width=200 height=150 relay=$work/relay wine_trace=$work/preview.trace
    local show_trace=$work/show.trace
    timeout 60 wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
        /d 'gdi32.SetPixel;gdi32.MoveToEx;gdi32.LineTo;gdi32.CreatePen' /f >/dev/null 2>&1
    WINEDEBUG=+relay timeout 120 wine "$probe" preview "$(winpath "$scr")" "$width" "$height" \
        16000 >"$work/preview-drawing" 2>"$relay"
    relay_to_trace "$relay" >"$wine_trace"
    "$render" --show --size "${width}x${height}" --trace - |
        grep -E '^(SetPixel|MoveToEx|LineTo|CreatePen) ' >"$show_trace"
    local pixels=$(((width + 1) * (height + 1)))
    check "the traced preview ran and ended with exit code 0" has_line "$work/preview-drawing" "exit=0"
    check "the preview's calls are the show's, in order, positions and colours" \
        trace_is_show_start "$wine_trace" "$show_trace"
    check "the preview drew the whole Julia set first, one SetPixel per pixel" \
        test "$(head -n "$pixels" "$wine_trace" | grep -c '^SetPixel ')" = "$pixels"
    check "then a line figure: a pen, a MoveToEx and LineTo calls" \
        grep -qx 'CreatePen 0x[0-9A-F]*' <(tail -n +$((pixels + 1)) "$wine_trace")
    check "the line figure's lines were traced" grep -q '^LineTo ' "$wine_trace"
    local pens
    pens=$(grep '^CreatePen ' "$wine_trace" | cut -d' ' -f2 | sort -u | paste -sd' ')
    echo "note - preview trace: $(wc -l <"$wine_trace") calls compared:" \
        "$(grep -c '^SetPixel ' "$wine_trace") SetPixel, $(grep -c '^CreatePen ' "$wine_trace")" \
        "CreatePen ($pens), $(grep -c '^MoveToEx ' "$wine_trace") MoveToEx," \
        "$(grep -c '^LineTo ' "$wine_trace") LineTo"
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

# box_width OUT: the width of the about box's window, as the probe describes it.
box_width() {
    local left top right bottom
    read -r left top right bottom < <(sed -n 's/^rect=//p' "$1")
    echo $((right - left))
}

# A display scaled to 150 % (LogPixels 144): the saver, aware of the display's DPI, draws on
# every pixel of the screen as lumissa-render does, and the about box, a classic template in
# dialog units, grows with the font that the system makes at that DPI.
test_scaled_display() {
    start_scr box-96 /c
    find_window "$work/box-96.window" '#32770' '*' || fail "the about box at 96 DPI"
    xdotool key Return
    wait_exit "$scr_pid" 20
    timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f \
        >/dev/null 2>&1
    timeout 30 wineserver -k
    xdotool mousemove 200 200
    start_scr scaled /s
    local out=$work/scaled.window
    check "at 150 %: /s opens the full-screen saver window" \
        find_window "$out" WindowsScreenSaverClass "Screen Saver"
    check "at 150 %: the saver window covers the screen's pixels" has_line "$out" "rect=0 0 $width $height"
    check "at 150 %: the screen is pixel-identical to lumissa-render's Julia set" \
        screen_becomes "$work/julia.png"
    xdotool key a
    check "at 150 %: a key ends the saver with exit code 0" exits_with 0 20 "$scr_pid"
    start_scr box-144 /c
    find_window "$work/box-144.window" '#32770' '*' || fail "the about box at 144 DPI"
    local narrow wide
    narrow=$(box_width "$work/box-96.window")
    wide=$(box_width "$work/box-144.window")
    echo "note - about box width: $narrow pixels at 96 DPI, $wide at 144 DPI"
    check "at 150 %: the about box is 1.35 to 1.65 times as wide as at 100 %" \
        test "$narrow" -gt 0 -a $((wide * 100)) -ge $((narrow * 135)) -a \
        $((wide * 100)) -le $((narrow * 165))
    xdotool key Return
    check "at 150 %: Enter ends the about box with exit code 1" exits_with 1 20 "$scr_pid"
}

start_display
start_wine
test_program_file
test_resources
test_full_screen
test_closing
test_race
test_dialog "/c" /c
test_dialog "no switch"
test_owner
test_exit_codes
test_preview
test_preview_drawing
test_figures
test_scaled_display
report wine
