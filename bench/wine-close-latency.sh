#!/usr/bin/env bash
# The time from a key press to the end of the Windows saver, under Wine in Xvfb, with the key
# sent 0.3 s into the drawing of the Julia set (the first step of the show): the time from
# just before xdotool sends the key until the saver's process has ended, once per round, then
# the median. The step's start is read from a relay trace of the saver's GetDC calls.
# Usage: wine-close-latency.sh LUMISSA_SCR [WIDTHxHEIGHT] [ROUNDS]
set -uo pipefail

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
    echo "usage: $0 LUMISSA_SCR [WIDTHxHEIGHT] [ROUNDS]" >&2
    exit 2
fi
scr=$(realpath "$1")
size=${2:-3840x2160}
rounds=${3:-5}
for tool in wine wineboot wineserver Xvfb xdotool file; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
case $(file -b "$scr") in
    PE32+*) arch=win64 ;;
    *) arch=win32 ;;
esac

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -d "$work/prefix" ] && timeout 30 wineserver -k 2>/dev/null
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" \
    >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")" WINEPREFIX=$work/prefix WINEARCH=$arch
export HOME=$work WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
timeout 240 wineboot -i >/dev/null 2>&1 || { echo "wineboot failed" >&2; exit 1; }
for value in Managed Decorated; do
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /d N /f >/dev/null 2>&1
done
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d 'user32.GetDC' /f >/dev/null 2>&1

# The calls of GetDC on the saver's window: the first at its creation, the next the Julia set's.
window_getdc() {
    grep -cE ':Call user32\.GetDC\(0*[1-9a-f][0-9a-f]*\)' "$1"
}

# One round: prints the milliseconds from the key to the saver's end, or fails.
round() {
    local relay=$work/relay saver start end
    xdotool mousemove 300 300
    : >"$relay"
    WINEDEBUG=+relay wine "$scr" /s >/dev/null 2>>"$relay" &
    saver=$!
    for _ in $(seq 600); do
        [ "$(window_getdc "$relay")" -ge 2 ] && break
        sleep 0.05
    done
    sleep 0.3
    start=$(date +%s%N)
    xdotool key a
    wait "$saver"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

times=()
for i in $(seq "$rounds"); do
    t=$(round) || { echo "round $i failed" >&2; exit 1; }
    echo "round $i: ${t} ms"
    times+=("$t")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
echo "$(basename "$scr") $arch at $size: key to exit, 0.3 s into the Julia set: median ${median} ms of $rounds"
