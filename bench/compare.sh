#!/usr/bin/env bash
# Before and after in one run: builds BASE_REV (in a temporary git worktree) and the working
# tree the same way, a Release build of lumissa-bench and lumissa-render each, runs the chosen
# benchmarks of both in turn, round after round, and prints each benchmark's median time before
# and after with their ratio; then the peak memory and wall time of the show's --frames at
# 1920x1080 and 3840x2160 for both.
#
# Usage: bench/compare.sh BASE_REV [CMAKE_OPTION...]
#   CMAKE_OPTION    passed to both configurations, after -DCMAKE_BUILD_TYPE=Release
# Environment:
#   ROUNDS          rounds of benchmarks and of --frames runs (default 7)
#   FILTER          benchmarks to run (a --benchmark_filter regex; default: the show cycle at
#                   both sizes, moire and Julia at 1920x1080, SetPixel)
#   JOBS            parallel build jobs (default: the number of processors)
#
# The machine's load moves both sides alike: each round runs the base and the working tree
# back to back, in alternating order, and medians are taken over the rounds.
set -euo pipefail

if [[ $# -lt 1 || $1 == -* ]]; then
    sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
base_rev=$1
shift
cmake_options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@")
rounds=${ROUNDS:-7}
default_filter='^BM_ShowCycle/|^BM_Moire/1920x1080$|^BM_Julia/.*_1920x1080$'
default_filter+='|^BM_SetPixel(Rows/1920x1080)?$'
filter=${FILTER:-$default_filter}
jobs=${JOBS:-$(nproc)}
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
if ! git -C "$root" rev-parse --verify --quiet "$base_rev^{commit}" >/dev/null; then
    echo "compare: '$base_rev' is no commit" >&2
    exit 2
fi
if [[ ! -x /usr/bin/time ]]; then
    echo "compare: /usr/bin/time is missing (Debian: apt-get install time)" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lumissa-compare.XXXXXX")
cleanup() {
    git -C "$root" worktree remove --force "$work/base-src" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# build SOURCE_DIR BUILD_DIR
build() {
    echo "compare: building $1" >&2
    if ! { cmake -S "$1" -B "$2" "${cmake_options[@]}" &&
        cmake --build "$2" --parallel "$jobs" --target lumissa-bench lumissa-render; } \
        >"$2.log" 2>&1; then
        echo "compare: the build of $1 failed; the end of its log:" >&2
        tail -20 "$2.log" >&2
        exit 1
    fi
}

# bench SIDE: one run of the benchmarks, lines "SIDE NAME TIME UNIT" appended to $work/times;
# a benchmark skipped with an error (no AVX2 here, no X server) gives no line.
bench() {
    "$work/$1/bench/lumissa-bench" --benchmark_filter="$filter" --benchmark_format=json \
        2>/dev/null |
        awk -v side="$1" '
            /^ *"name":/ { name = $2; gsub(/[",]/, "", name); err = 0; t = ""; u = "" }
            /^ *"error_occurred": *true/ { err = 1 }
            /^ *"real_time":/ { t = $2; sub(/,$/, "", t) }
            /^ *"time_unit":/ { u = $2; gsub(/[",]/, "", u) }
            /^ *}/ {
                if (name != "" && !err && t != "") printf "%s %s %.6g %s\n", side, name, t, u
                name = ""
            }
        ' >>"$work/times"
}

# frames SIDE SIZE: lines "SIDE SIZE SECONDS KIB" appended to $work/frames
frames() {
    local dir=$work/frames-$1 measure
    rm -rf "$dir"
    measure=$( { /usr/bin/time -f '%e %M' "$work/$1/tools/render/lumissa-render" --show \
        --size "$2" --frames "$dir" >/dev/null; } 2>&1 | tail -1)
    echo "$1 $2 $measure" >>"$work/frames"
    rm -rf "$dir"
}

# in_turn FUNCTION ARG...: base then current on odd rounds, current then base on even ones
in_turn() {
    local f=$1 round
    shift
    for ((round = 1; round <= rounds; ++round)); do
        if ((round % 2)); then
            "$f" base "$@"
            "$f" current "$@"
        else
            "$f" current "$@"
            "$f" base "$@"
        fi
    done
}

# median: the median of the numbers on standard input
median() {
    sort -g | awk '{ v[NR] = $1 }
        END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# ratio A B: A / B
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
}

# column SIDE FIELD [SIZE]: one field of the lines of SIDE (and SIZE) in $work/times or frames
column() {
    if [[ $# -eq 3 ]]; then
        awk -v s="$1" -v f="$2" -v z="$3" '$1 == s && $2 == z { print $f }' "$work/frames"
    else
        awk -v s="$1" -v n="$2" '$1 == s && $2 == n { print $3 }' "$work/times"
    fi
}

# report_times: each benchmark's medians before and after, in the order they ran
report_times() {
    local name unit before after
    printf '\n%-34s %15s %15s %7s\n' benchmark before after ratio
    awk '!seen[$2]++ { print $2, $4 }' "$work/times" | while read -r name unit; do
        before=$(column base "$name" | median)
        after=$(column current "$name" | median)
        [[ -n $before && -n $after ]] || continue
        printf '%-34s %12.3f %-2s %12.3f %-2s %7s\n' "$name" "$before" "$unit" "$after" "$unit" \
            "$(ratio "$after" "$before")"
    done
}

# report_frames: per size, the highest peak resident set and the median wall time of each side
report_frames() {
    local size peak0 peak1 wall0 wall1
    printf '\n%-34s %15s %15s %7s\n' "--show --frames DIR" before after ratio
    for size in 1920x1080 3840x2160; do
        peak0=$(column base 4 "$size" | sort -g | tail -1)
        peak1=$(column current 4 "$size" | sort -g | tail -1)
        wall0=$(column base 3 "$size" | median)
        wall1=$(column current 3 "$size" | median)
        printf '%-34s %11.1f MiB %11.1f MiB %7s\n' "$size peak resident memory" \
            "$(ratio "$peak0" 1024)" "$(ratio "$peak1" 1024)" "$(ratio "$peak1" "$peak0")"
        printf '%-34s %13.2f s %13.2f s %7s\n' "$size wall time" "$wall0" "$wall1" \
            "$(ratio "$wall1" "$wall0")"
    done
}

git -C "$root" worktree add --detach --quiet "$work/base-src" "$base_rev"
build "$work/base-src" "$work/base"
build "$root" "$work/current"
: >"$work/times"
: >"$work/frames"
echo "compare: $rounds rounds of benchmarks" >&2
in_turn bench
for size in 1920x1080 3840x2160; do
    echo "compare: $rounds rounds of --show --frames at $size" >&2
    in_turn frames "$size"
done

report_times
report_frames
echo
changes=$(git -C "$root" diff --quiet HEAD -- || echo ' with changes')
echo "before: $(git -C "$root" rev-parse --short "$base_rev"); after: the working tree at" \
    "$(git -C "$root" rev-parse --short HEAD)$changes. $rounds rounds: times are medians," \
    "peak memory the highest of the rounds."
