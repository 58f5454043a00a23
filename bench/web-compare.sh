#!/usr/bin/env bash
# The Julia and Mandelbrot sets at 1920x1080 in WebAssembly against native, in one run: builds
# web-bench natively (Release, as the main tree's benchmarks) and in WebAssembly (bench/web,
# through emscripten, run under Node), runs the two in turn, round after round, and prints for
# each figure the median milliseconds of a drawing on each side and their ratio. Both sides
# must draw the same picture: a checksum that differs fails the run.
#
# Usage: bench/web-compare.sh
# Environment:
#   ROUNDS        rounds, each running both sides once (default 5)
#   REPS          drawings of each figure per run, of which web-bench takes the median (default 5)
#   NATIVE_PATH   escape path of the native side: fastest, plain, sse2 or avx2 (default fastest)
#   WASM_PATH     escape path of the WebAssembly side: fastest, plain or sse2 (default fastest)
#   JOBS          parallel build jobs (default: the number of processors)
# Build trees: build/web-bench/native and build/web-bench/wasm.
#
# The machine's load moves both sides alike: each round runs them back to back, in alternating
# order, and medians are taken over the rounds.
set -euo pipefail

if [[ $# -gt 0 ]]; then
    sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
rounds=${ROUNDS:-5}
reps=${REPS:-5}
native_path=${NATIVE_PATH:-fastest}
wasm_path=${WASM_PATH:-fastest}
jobs=${JOBS:-$(nproc)}
cd "$(dirname "$0")/.."
for tool in emcmake node cmake ninja; do
    if ! command -v "$tool" >/dev/null; then
        echo "web-compare: $tool is missing (Debian: apt-get install emscripten nodejs cmake ninja-build)" >&2
        exit 2
    fi
done
# Debian's emscripten finds its JavaScript modules only there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

work=$(mktemp -d "${TMPDIR:-/tmp}/lumissa-web-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

# quietly COMMAND...: runs the command, showing its output only when it fails
quietly() {
    if ! "$@" >"$work/log" 2>&1; then
        cat "$work/log" >&2
        echo "web-compare: failed: $*" >&2
        exit 1
    fi
}

native_dir=build/web-bench/native
wasm_dir=build/web-bench/wasm
quietly cmake -S . -B "$native_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
quietly cmake --build "$native_dir" --target web-bench -j "$jobs"
quietly emcmake cmake -S bench/web -B "$wasm_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
quietly cmake --build "$wasm_dir" -j "$jobs"

# run SIDE: one run of one side, its lines appended to $work/SIDE
run() {
    if [[ $1 == native ]]; then
        "$native_dir/bench/web-bench" --reps "$reps" --path "$native_path" >>"$work/native"
    else
        node --no-experimental-fetch "$wasm_dir/web-bench.js" --reps "$reps" --path "$wasm_path" \
            >>"$work/wasm"
    fi
}

for ((r = 0; r < rounds; r++)); do
    if ((r % 2 == 0)); then
        run native
        run wasm
    else
        run wasm
        run native
    fi
done

# median SIDE FIGURE: the median over the rounds
median() {
    awk -v f="$2" '$1 == f { print $2 }' "$work/$1" | sort -g |
        awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# checksums SIDE FIGURE: the distinct picture checksums of the figure
checksums() {
    awk -v f="$2" '$1 == f { print $3 }' "$work/$1" | sort -u | tr '\n' ' '
}

status=0
printf 'native path %s, wasm path %s; %d rounds of %d drawings each\n' \
    "$(awk '$1 == "path" { print $2; exit }' "$work/native")" \
    "$(awk '$1 == "path" { print $2; exit }' "$work/wasm")" "$rounds" "$reps"
printf '%-12s %10s %10s %8s\n' figure native_ms wasm_ms ratio
for figure in julia mandelbrot; do
    native=$(median native "$figure")
    wasm=$(median wasm "$figure")
    awk -v f="$figure" -v n="$native" -v w="$wasm" \
        'BEGIN { printf "%-12s %10.2f %10.2f %8.2f\n", f, n, w, w / n }'
    if [[ $(checksums native "$figure") != "$(checksums wasm "$figure")" ]]; then
        echo "web-compare: $figure: the pictures differ (native $(checksums native "$figure")," \
            "wasm $(checksums wasm "$figure"))" >&2
        status=1
    fi
done
exit $status
