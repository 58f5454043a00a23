# shellcheck shell=bash disable=SC2034  # the variables set here are read by the scripts
# Helpers of the end-to-end scripts that install the package: checks, bounded waits, X
# servers and processes that are ended by PID when the script exits. Sourced by bash.

passes=0
failures=0
started_pids=()

pass() {
  echo "ok: $*"
  passes=$((passes + 1))
}
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
die() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_for SECONDS COMMAND...: runs COMMAND every 0.2 s until it succeeds; false when it has
# not succeeded within SECONDS.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.2
  done
}

# wait_exit SECONDS PID: waits for a child of this shell to end and sets exit_code; false
# (and no exit_code) when it is still running after SECONDS.
wait_exit() {
  local limit=$1 pid=$2
  if ! wait_for "$limit" not_running "$pid"; then
    return 1
  fi
  exit_code=0
  wait "$pid" || exit_code=$?
}

not_running() {
  ! kill -0 "$1" 2>/dev/null || [ "$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)" = Z ]
}

# The process and all its descendants, deepest first.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    descendants "$child"
  done
  echo "$1"
}

track() { started_pids+=("$1"); }

# Ends every tracked process and its descendants: TERM, then KILL after 5 s.
stop_started() {
  local pid victims=()
  for pid in "${started_pids[@]}"; do
    mapfile -t -O ${#victims[@]} victims < <(descendants "$pid")
  done
  [ ${#victims[@]} -eq 0 ] && return 0
  kill -TERM "${victims[@]}" 2>/dev/null || true
  for pid in "${victims[@]}"; do
    wait_for 5 not_running "$pid" || kill -KILL "$pid" 2>/dev/null || true
  done
  started_pids=()
}

# start_xvfb WxH: a new X server on a free display; sets xvfb_pid and display. -noreset: when
# its last client goes, the server would reset and refuse a client that connects meanwhile.
start_xvfb() {
  local fdfile
  fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$1"x24 -nolisten tcp -noreset -ac -br 3>"$fdfile" 2>/dev/null &
  xvfb_pid=$!
  track "$xvfb_pid"
  wait_for 20 test -s "$fdfile" || die "Xvfb did not start within 20 s"
  display=:$(head -n1 "$fdfile")
  rm -f "$fdfile"
}

# The number of colours on the screen of $display.
screen_colours() {
  timeout 20 import -display "$display" -window root png:- 2>/dev/null | identify -format '%k' - 2>/dev/null
}

# True when the screen shows a picture: at least 16 colours (a blank screen has one).
screen_drawn() {
  local n
  n=$(screen_colours)
  [ -n "$n" ] && [ "$n" -ge 16 ]
}

# require TOOL...: every tool on the PATH, else the script cannot run. Outside CI that is a
# skip with the reason; CI installs everything, so there it is a failure.
require() {
  local tool missing=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "${CI:-}" = true ]; then
    die "missing tools: ${missing[*]}"
  fi
  echo "SKIP: missing tools: ${missing[*]} (make deps-test installs them)"
  exit 0
}

# Runs apt-get and dpkg as root: directly, or through sudo without a password prompt.
as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  else
    sudo -n "$@"
  fi
}

package_installed() {
  dpkg-query -W -f='${Status}' lumissa 2>/dev/null | grep -q "install ok installed"
}

# summary NAME: the closing line of a script, and its exit status.
summary() {
  echo "$1: $passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
