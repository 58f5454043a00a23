# shellcheck shell=bash disable=SC2034  # passed and failed are read by the scripts
# The checks of the Wine and build scripts: one line per check, "ok - NAME" or "FAIL - NAME",
# and a closing count. Sourced by bash.

passed=0
failed=0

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

# report SUITE: the closing count; true when nothing failed.
report() {
    echo "$1: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
