#!/usr/bin/env bash
# Runs a command as on a machine without the packages that only the tests use (GoogleTest,
# GoogleMock, Google Benchmark, x11-utils): in a private mount namespace, the directories that
# are theirs alone are covered by empty ones and their other files by /dev/null. dpkg still
# lists them as installed, so nothing installs them again. Needs root.
# Usage: without-test-packages.sh COMMAND...
set -euo pipefail
hidden_packages=(libgtest-dev libgmock-dev libbenchmark-dev googletest x11-utils)

# The mounts below must never reach the machine's own namespace.
if [ "${1:-}" != --in-namespace ]; then
  exec unshare --mount --propagation private -- "$0" --in-namespace "$@"
fi
shift

die() {
  echo "FAIL: $*" >&2
  exit 1
}

listed=$(mktemp)
trap 'rm -f "$listed"' EXIT
dpkg -L "${hidden_packages[@]}" 2>/dev/null | sort -u >"$listed" || true

# A directory is theirs alone when everything in it is theirs.
theirs_alone() {
  local other
  other=$(find "$1" -mindepth 1 2>/dev/null | grep -vxF -f "$listed" -m 1 || true)
  [ -z "$other" ]
}

covered=()
while read -r path; do
  for dir in "${covered[@]}"; do
    [[ $path == "$dir"/* ]] && continue 2
  done
  # A mount over a symbolic link would cover its target, which belongs to another package.
  if [ -L "$path" ] || [ ! -e "$path" ]; then
    continue
  elif [ -d "$path" ]; then
    if theirs_alone "$path"; then
      mount -t tmpfs -o ro,mode=755 hidden "$path"
      covered+=("$path")
    fi
  else
    mount --bind /dev/null "$path"
  fi
done <"$listed"

# What the build and the scripts would find of them must be gone.
for seen in /usr/include/gtest/gtest.h /usr/include/benchmark/benchmark.h \
  /usr/lib/*/cmake/GTest/GTestConfig.cmake /usr/lib/*/cmake/benchmark/benchmarkConfig.cmake; do
  [ ! -e "$seen" ] || die "$seen is still visible"
done
xdpyinfo=$(type -P xdpyinfo || true)
[ ! -x "$xdpyinfo" ] || die "$xdpyinfo is still visible"

rm -f "$listed"
trap - EXIT
exec "$@"
