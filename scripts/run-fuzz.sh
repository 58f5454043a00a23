#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang into build/fuzz and runs each one for a
# bounded time, all at once: first every input of its committed corpus,
# tests/fuzz/corpus/<target>, as regression cases, then new inputs. Inputs that reach new code
# are kept in build/fuzz/corpus/<target>; a failing input is written to build/fuzz/crashes/
# (copy it into the committed corpus once it is understood). Exits non-zero if any target
# crashes, leaks, times out or fails to build.
#
# Usage: scripts/run-fuzz.sh [SECONDS]    seconds per target, default 60
set -euo pipefail

seconds=${1:-60}
if [[ ! $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
    echo "usage: $0 [SECONDS]  (whole seconds per target, at least 1)" >&2
    exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
targets=(cmdline-fuzz options-fuzz renderer-fuzz)

compiler=${FUZZ_CXX:-$(command -v clang++ || command -v clang++-14 || true)}
if [[ -z $compiler ]]; then
    echo "run-fuzz: clang++ is missing (Debian: apt-get install clang)" >&2
    exit 1
fi
mkdir -p "$build"
if ! { cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" &&
    cmake --build "$build" --target "${targets[@]}"; } >"$build/build.log" 2>&1; then
    echo "run-fuzz: the build failed; the end of $build/build.log:" >&2
    tail -n 40 "$build/build.log" >&2
    exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/crashes"

# The longest input a target may try: a command line, an argument list, one drawing's fields.
declare -A max_len=([cmdline-fuzz]=256 [options-fuzz]=1024 [renderer-fuzz]=64)
# A drawing of a large figure takes a hundred times one of a small one: the renderer's inputs
# are chosen with their running time counted, so a minute tries several times more of them.
declare -A extra=([cmdline-fuzz]="" [options-fuzz]="" [renderer-fuzz]="-entropic_scale_per_exec_time=1")

declare -A pids
for target in "${targets[@]}"; do
    work=$build/corpus/$target
    mkdir -p "$work"
    "$build/$target" -max_total_time="$seconds" -timeout=30 -max_len="${max_len[$target]}" \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" ${extra[$target]} \
        "$work" "$root/tests/fuzz/corpus/$target" >"$build/$target.log" 2>&1 &
    pids[$target]=$!
done

status=0
for target in "${targets[@]}"; do
    log=$build/$target.log
    if wait "${pids[$target]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "run-fuzz: $target: ${runs:-?} executions in ${seconds} s, no failure"
    else
        status=1
        echo "run-fuzz: $target FAILED; from $log:" >&2
        # The report from its first line (sanitizer or libFuzzer) on, else the end of the log.
        first=$(grep -n -m1 -E 'runtime error|==ERROR|ERROR: libFuzzer|deadly signal' "$log" |
            cut -d: -f1 || true)
        if [[ -n $first ]]; then
            tail -n +"$first" "$log" | head -n 60 >&2 || true
        else
            tail -n 40 "$log" >&2
        fi
    fi
done
exit $status
