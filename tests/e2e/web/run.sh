#!/usr/bin/env bash
# End-to-end tests of the web page of the show: the drawing calls of the WebAssembly core under
# Node beside lumissa-render's trace, then every drawing tick of a show cycle loaded in
# headless Chromium and its screenshot compared pixel for pixel with lumissa-render's frame,
# then the page's normal mode (device pixels, the build-up, the notice, full screen and the
# closing rule there, a resize), then the page as visitors meet it where browsers and links
# differ.
# Every wait is bounded; the web server and the browser are stopped at the end, whatever
# happens. The browser is $CHROMIUM, else chromium on the PATH.
# Usage: run.sh BUILD_WEB_DIR LUMISSA_RENDER
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_WEB_DIR LUMISSA_RENDER" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
web=$1
render=$2
chromium=${CHROMIUM:-chromium}

# shellcheck source=../need-tools.sh
. "$(dirname "$0")/../need-tools.sh"
need_tools web node "$chromium" python3 convert timeout
for f in "$web/site/index.html" "$render"; do
    [ -e "$f" ] || { echo "missing: $f" >&2; exit 2; }
done

work=$(mktemp -d)
passed=0
failed=0
job=""
tailer=""

# Ends the test that still runs: the screenshot driver stops its server and browser on
# SIGTERM, and the browser also ends when the driver's pipe to it closes.
cleanup() {
    local pid
    for pid in $job $tailer; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# run_bounded SECONDS OUT COMMAND...: runs the command for at most SECONDS, its output in OUT
# and shown as it comes; gives its exit code. The command runs in the background, so that a
# signal to this script is handled at once.
run_bounded() {
    local seconds=$1 out=$2 code=0
    shift 2
    timeout -k 10 "$seconds" "$@" >"$out" 2>&1 &
    job=$!
    tail -s 0.2 -n +1 -f --pid="$job" "$out" &
    tailer=$!
    wait "$job" || code=$?
    wait "$tailer"
    job=""
    tailer=""
    return "$code"
}

# run_test NAME SECONDS COMMAND...: a test program that prints one "ok - " or "FAIL - " line
# per case and exits 0 only when all pass. Its cases are counted; an exit code other than 0
# with no failing case (a crash, the time limit), or no case at all, is one failure more.
run_test() {
    local name=$1 seconds=$2 out=$work/$1.out code=0 ok bad
    shift 2
    run_bounded "$seconds" "$out" "$@" || code=$?
    ok=$(grep -c '^ok - ' "$out")
    bad=$(grep -c '^FAIL - ' "$out")
    if [ "$bad" = 0 ] && { [ "$code" != 0 ] || [ "$ok" = 0 ]; }; then
        echo "FAIL - $name ended with exit code $code after $ok passing cases"
        bad=1
    fi
    passed=$((passed + ok))
    failed=$((failed + bad))
}

# The drawing calls of the WebAssembly core under Node beside lumissa-render's trace.
NODE_PATH=/usr/share/nodejs run_test show_trace.mjs 600 \
    node --no-experimental-fetch "$here/show_trace.mjs" "$web" "$render"
# Every drawing tick of a cycle in headless Chromium beside lumissa-render's frame.
TMPDIR=$work CHROMIUM=$chromium run_test screenshots.py 600 \
    python3 "$here/screenshots.py" "$web" "$render"
# The page's normal mode: device pixels, the build-up, the notice, full screen and its closing
# rule, a resize.
TMPDIR=$work CHROMIUM=$chromium run_test page_modes.py 300 \
    python3 "$here/page_modes.py" "$web" "$render"
# Where something fails or differs: failures said in words, no SIMD, sizes beyond the largest.
TMPDIR=$work CHROMIUM=$chromium run_test page_failures.py 600 \
    python3 "$here/page_failures.py" "$web" "$render"
# The page as visitors meet it: a touch screen, reduced motion, a hidden tab, offline, a new
# version, in a folder of the host.
TMPDIR=$work CHROMIUM=$chromium run_test page_visitors.py 600 \
    python3 "$here/page_visitors.py" "$web" "$render"
echo "web tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
