#!/usr/bin/env bash
# The Julia and Mandelbrot sets per process, before and after, each against the plain port:
# builds lumissa-render from BASE_REV (in a temporary git worktree) and from the working tree,
# each with the processor's vector paths and with the plain ones (-DLUMISSA_CPU_PATHS=plain),
# then times `lumissa-render --figure F --size S` of the four builds in turn, round after
# round, pinned to one processor, and prints the minimum and median wall time of each with the
# ratios to the plain port of the same tree.
#
# Usage: bench/escape-compare.sh BASE_REV
# Environment:
#   ROUNDS   rounds (default 7)
#   CPU      the processor to pin to (default 2)
#   SIZES    client sizes (default "1920x1080 3840x2160")
#   JOBS     parallel build jobs (default: the number of processors)
#
# Pinned to one processor, the process counts its rows on one thread. The load of the machine
# moves all four builds alike: each round runs them back to back, in an order that turns.
set -euo pipefail

if [[ $# -ne 1 || $1 == -* ]]; then
    sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
base_rev=$1
rounds=${ROUNDS:-7}
cpu=${CPU:-2}
sizes=${SIZES:-1920x1080 3840x2160}
jobs=${JOBS:-$(nproc)}
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
if ! git -C "$root" rev-parse --verify --quiet "$base_rev^{commit}" >/dev/null; then
    echo "escape-compare: '$base_rev' is no commit" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lumissa-escape.XXXXXX")
cleanup() {
    git -C "$root" worktree remove --force "$work/base-src" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# build SOURCE_DIR BUILD_DIR CPU_PATHS
build() {
    echo "escape-compare: building $1 with $3 paths" >&2
    if ! { cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DLUMISSA_BENCH=OFF -DLUMISSA_CPU_PATHS="$3" &&
        cmake --build "$2" --parallel "$jobs" --target lumissa-render; } >"$2.log" 2>&1; then
        echo "escape-compare: the build of $1 failed; the end of its log:" >&2
        tail -20 "$2.log" >&2
        exit 1
    fi
}

# run SIDE FIGURE SIZE: one timed run, "SIDE FIGURE SIZE MS" appended to $work/times
run() {
    local t0 t1
    t0=$(date +%s%N)
    taskset -c "$cpu" "$work/$1/tools/render/lumissa-render" --figure "$2" --size "$3"
    t1=$(date +%s%N)
    echo "$1 $2 $3 $(((t1 - t0) / 1000))" >>"$work/times"
}

# stats SIDE FIGURE SIZE: "MIN MEDIAN" in milliseconds
stats() {
    awk -v s="$1" -v f="$2" -v z="$3" '$1 == s && $2 == f && $3 == z { print $4 / 1000 }' \
        "$work/times" | sort -g |
        awk '{ v[NR] = $1 } END { printf "%.1f %.1f", v[1],
            (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

git -C "$root" worktree add --detach --quiet "$work/base-src" "$base_rev"
sides=(base base-plain current current-plain)
build "$work/base-src" "$work/base" x86
build "$work/base-src" "$work/base-plain" plain
build "$root" "$work/current" x86
build "$root" "$work/current-plain" plain
: >"$work/times"
echo "escape-compare: $rounds rounds pinned to processor $cpu" >&2
for ((round = 0; round < rounds; ++round)); do
    for figure in julia mandelbrot; do
        for size in $sizes; do
            for ((i = 0; i < 4; ++i)); do
                run "${sides[(i + round) % 4]}" "$figure" "$size"
            done
        done
    done
done

printf '\n%-22s %-15s %-15s %-15s %-15s %-13s %-13s\n' "min/median ms" "before" \
    "before plain" "after" "after plain" "before/plain" "after/plain"
for figure in julia mandelbrot; do
    for size in $sizes; do
        read -r b0 b1 <<<"$(stats base "$figure" "$size")"
        read -r p0 p1 <<<"$(stats base-plain "$figure" "$size")"
        read -r a0 a1 <<<"$(stats current "$figure" "$size")"
        read -r q0 q1 <<<"$(stats current-plain "$figure" "$size")"
        printf '%-22s %-15s %-15s %-15s %-15s %-13s %-13s\n' "$figure $size" "$b0/$b1" \
            "$p0/$p1" "$a0/$a1" "$q0/$q1" \
            "$(awk -v a="$b0" -v b="$p0" -v c="$b1" -v d="$p1" 'BEGIN { printf "%.3f/%.3f", a / b, c / d }')" \
            "$(awk -v a="$a0" -v b="$q0" -v c="$a1" -v d="$q1" 'BEGIN { printf "%.3f/%.3f", a / b, c / d }')"
    done
done
echo
changes=$(git -C "$root" diff --quiet HEAD -- || echo ' with changes')
echo "before: $(git -C "$root" rev-parse --short "$base_rev"); after: the working tree at" \
    "$(git -C "$root" rev-parse --short HEAD)$changes. $rounds rounds, wall time of the whole" \
    "process pinned to processor $cpu."
