# Sourced by the end-to-end runners. need_tools WHAT TOOL...: returns when every tool is on
# the PATH; otherwise the tests of WHAT end with one line: skipped, or failed under CI, which
# installs everything.
need_tools() {
    local what=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null && continue
        if [ "${CI:-}" = true ]; then
            echo "$what tests: $tool is not installed" >&2
            exit 1
        fi
        echo "$what tests skipped: $tool is not installed"
        exit 0
    done
}
