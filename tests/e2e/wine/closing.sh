#!/usr/bin/env bash
# End-to-end tests of closing the Windows build while it draws, under Wine on a large screen:
# a key, a mouse button, the wheel and a 6-pixel move, each sent 0.3 s into the first step of
# the Julia set and of the moiré rings, end the full-screen saver with exit code 0 before
# that step is complete, and the window never counts as hung. Which step is drawing is read
# from the saver's calls, in a relay trace of GetDC and ReleaseDC: every renderer takes the
# window's device context first and releases it last. Each input runs in a session of its
# own (an Xvfb display and a Wine prefix), all side by side, as the moiré rings come more
# than 90 seconds into the show. Beside them: the window of a saver on a 7680x2160 screen,
# where the Julia set takes longer than the five seconds after which the system counts a
# window that reads no messages as hung, never counts as hung, and a preview there ends when
# its parent goes, in the middle of the Julia set; and the Julia set at 1920x1080, drawn with
# the platform's GDI, against lumissa-render's.
# Usage: closing.sh WINDOWS_BUILD_DIR LUMISSA_RENDER [WIDTHxHEIGHT]
set -uo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 WINDOWS_BUILD_DIR LUMISSA_RENDER [WIDTHxHEIGHT]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
render=$2
size=${3:-3840x2160}
scr=$build/lumissa.scr
probe=$build/lumissa-probe.exe
figure=$build/lumissa-figure.exe
inputs=("a key:key a" "a mouse button:click 1" "the wheel:click 4" "a 6-pixel move:mousemove_relative -- 6 0")

# shellcheck source=../need-tools.sh
. "$(dirname "$0")/../need-tools.sh"
need_tools "wine closing" wine wineboot wineserver Xvfb xdotool file timeout compare
for f in "$scr" "$probe" "$figure" "$render"; do
    [ -e "$f" ] || { echo "missing: $f" >&2; exit 2; }
done
# A prefix of the program's own architecture.
case $(file -b "$scr") in
    PE32+*) arch=win64 ;;
    *) arch=win32 ;;
esac

work=$(mktemp -d)
xvfb_pids=()

cleanup() {
    local pid dir
    for pid in $(jobs -p); do kill "$pid" 2>/dev/null; done
    for dir in "$work"/session-*/prefix; do
        [ -d "$dir" ] && WINEPREFIX=$dir timeout 30 wineserver -k 2>/dev/null
    done
    for pid in "${xvfb_pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The renderer calls of a show, numbered from 1 as the timeline lists them (the restart is
# last and calls none): the number of the first call of each figure.
timeline=$work/timeline
"$render" --show --size 64x48 --timeline "$timeline" || { echo "lumissa-render failed" >&2; exit 1; }
first_call() {
    grep -n -m1 -P "\t$1( |\t)" "$timeline" | cut -d: -f1
}
julia_step=$(first_call DrawJuliaSet)
moire_step=$(first_call DrawMoireRings)

# start_session DIR [SIZE]: an Xvfb display of the size and a fresh prefix of the
# architecture, whose relay trace lists GetDC and ReleaseDC; writes DIR/env for the cases.
start_session() {
    local dir=$1
    mkdir -p "$dir/home"
    Xvfb -displayfd 3 -screen 0 "${2:-$size}x24" -nolisten tcp -noreset 3>"$dir/display" \
        >"$dir/xvfb.log" 2>&1 &
    xvfb_pids+=($!)
    for _ in $(seq 100); do
        [ -s "$dir/display" ] && break
        sleep 0.1
    done
    [ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    cat >"$dir/env" <<ENV
export DISPLAY=:$(head -n1 "$dir/display") WINEPREFIX=$dir/prefix WINEARCH=$arch
export HOME=$dir/home WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
ENV
}

# prepare_prefix DIR: boots the session's prefix and sets what the cases need.
prepare_prefix() {
    # shellcheck disable=SC1091
    . "$1/env"
    timeout 240 wineboot -i >"$1/wineboot.log" 2>&1 || return 1
    local value
    for value in Managed Decorated; do
        timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /d N /f >/dev/null 2>&1
    done
    timeout 60 wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
        /d 'user32.GetDC;user32.ReleaseDC' /f >/dev/null 2>&1
}

# The saver's GetDC and ReleaseDC of its window (handle not 0) in a relay trace.
window_calls() {
    grep -cE ":Call user32\.$2\(0*[1-9a-f][0-9a-f]*[,)]" "$1"
}

# wait_calls RELAY CALL COUNT SECONDS: waits until the trace holds COUNT such calls.
wait_calls() {
    local tenths=$(($4 * 10))
    for _ in $(seq "$tenths"); do
        [ "$(window_calls "$1" "$2")" -ge "$3" ] && return 0
        kill -0 "$saver" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# run_case DIR STEP INPUT [DELAY]: the saver full screen; DELAY seconds (0.3 unless given)
# after renderer call STEP has taken the device context (the window's creation takes it
# first), xdotool sends INPUT. Writes DIR/result: the exit code, the renderer calls begun and
# ended, and the probe's lines.
run_case() {
    local dir=$1 step=$2 input=$3 delay=${4:-0.3} relay=$1/relay
    # shellcheck disable=SC1091
    . "$dir/env"
    xdotool mousemove 300 300
    : >"$relay"
    WINEDEBUG=+relay wine "$scr" /s >/dev/null 2>>"$relay" &
    saver=$!
    timeout 400 wine "$probe" hung 300000 >"$dir/hung" 2>&1 &
    local watcher=$! code=none
    if wait_calls "$relay" GetDC $((step + 1)) 300; then
        sleep "$delay"
        # shellcheck disable=SC2086
        xdotool $input
    fi
    for _ in $(seq 200); do
        kill -0 "$saver" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$saver" 2>/dev/null; then
        kill "$saver" 2>/dev/null
    fi
    wait "$saver" && code=0 || code=$?
    wait "$watcher"
    {
        echo "exit=$code"
        echo "begun=$(($(window_calls "$relay" GetDC) - 1))"
        echo "ended=$(window_calls "$relay" ReleaseDC)"
        cat "$dir/hung"
    } >"$dir/result"
}

# large_julia DIR: the number of pixels that differ between the Julia set at 1920x1080 of
# the platform's GDI and lumissa-render's, in DIR/julia-1080.
large_julia() {
    local dir=$1
    # shellcheck disable=SC1091
    . "$dir/env"
    timeout 120 "$render" --figure julia --size 1920x1080 --output "$dir/julia.png" &&
        timeout 120 wine "$figure" julia 1920 1080 "Z:${dir//\//\\}\\julia.ppm" >/dev/null 2>&1 &&
        compare -metric AE "$dir/julia.ppm" "$dir/julia.png" null: >"$dir/julia-1080" 2>&1
    [ -s "$dir/julia-1080" ] || echo "no picture" >"$dir/julia-1080"
}

# session K: the session of input K, its Julia case and then its moiré case; the first
# compares the large Julia set before.
session() {
    local dir=$work/session-$1 input=${inputs[$1]#*:}
    prepare_prefix "$dir" || { echo "wineboot failed" >"$dir/julia.result"; return; }
    [ "$1" = 0 ] && large_julia "$dir"
    run_case "$dir" "$julia_step" "$input"
    mv "$dir/result" "$dir/julia.result"
    run_case "$dir" "$moire_step" "$input"
    mv "$dir/result" "$dir/moire.result"
}

# shellcheck source=../checks.sh
. "$(dirname "$0")/../checks.sh"

for k in "${!inputs[@]}"; do
    start_session "$work/session-$k" || exit 1
done
# preview_case DIR: lumissa.scr /p in a window of the probe that covers the screen; the
# probe destroys its window 1.5 s after the preview appeared. Writes DIR/preview.result: the
# probe's lines, and the renderer calls begun and ended.
preview_case() {
    local dir=$1 relay=$1/relay width=${2%x*} height=${2#*x}
    : >"$relay"
    WINEDEBUG=+relay timeout 90 wine "$probe" preview "Z:${scr//\//\\}" "$width" "$height" \
        >"$dir/preview" 2>>"$relay"
    {
        tr -d '\r' <"$dir/preview"
        echo "begun=$(($(window_calls "$relay" GetDC) - 1))"
        echo "ended=$(window_calls "$relay" ReleaseDC)"
    } >"$dir/preview.result"
}

# The wide screen's session: a key 6 s into the Julia set, then the preview.
wide_session() {
    local dir=$work/session-wide
    prepare_prefix "$dir" || { echo "wineboot failed" >"$dir/wide.result"; return; }
    run_case "$dir" "$julia_step" "key a" 6
    mv "$dir/result" "$dir/wide.result"
    preview_case "$dir" 7680x2160
}

start_session "$work/session-wide" 7680x2160 || exit 1
wide_session &
sessions=($!)
for k in "${!inputs[@]}"; do
    session "$k" &
    sessions+=($!)
done
wait "${sessions[@]}"

check "$arch: the Julia set at 1920x1080 is pixel-identical to lumissa-render's" \
    has_line "$work/session-0/julia-1080" 0
wide=$work/session-wide/wide.result
check "7680x2160 $arch: a key 6 s into the Julia set ends the saver with exit code 0" \
    has_line "$wide" "exit=0"
check "7680x2160 $arch: the window never counted as hung" has_line "$wide" "hung=0"
check "7680x2160 $arch: the window went away" has_line "$wide" "gone=1"
preview=$work/session-wide/preview.result
check "7680x2160 $arch: /p opens the preview" has_line "$preview" "found=1"
check "7680x2160 $arch: destroying the parent ends the preview with exit code 0" \
    has_line "$preview" "exit=0"
check "7680x2160 $arch: the preview had begun the Julia set" has_line "$preview" "begun=$julia_step"
check "7680x2160 $arch: and never completed it" has_line "$preview" "ended=$((julia_step - 1))"
for k in "${!inputs[@]}"; do
    what=${inputs[$k]%%:*}
    for figure in julia:$julia_step moire:$moire_step; do
        step=${figure#*:}
        out=$work/session-$k/${figure%:*}.result
        label="$size $arch, $what 0.3 s into renderer call $step (${figure%:*})"
        check "$label: the saver ends with exit code 0" has_line "$out" "exit=0"
        check "$label: the step had begun" has_line "$out" "begun=$step"
        check "$label: it was never completed" has_line "$out" "ended=$((step - 1))"
        check "$label: the window never counted as hung" has_line "$out" "hung=0"
        check "$label: the window went away" has_line "$out" "gone=1"
    done
done
report "wine closing"
