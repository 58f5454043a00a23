#!/usr/bin/env bash
# Compiles saver/ and fractals/ to objects for 32-bit Windows against the real <windows.h>,
# with the numeric flags of the Windows build, so the two builds never drift apart; of the
# processor code in fractals/cpu/, every choice, and the rings with each moiré pair (the
# Windows build takes the x86 ones).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cxx=i686-w64-mingw32-g++
read -ra numeric < <(cmake -P cmake/numerics.cmake i686)
flags=(-std=c++20 -O2 -Wall -Wextra -Werror "${numeric[@]}" -DUNICODE -D_UNICODE -Ifractals -Isaver)
n=0
for src in saver/*.cpp fractals/*.cpp fractals/cpu/*.cpp; do
  "$cxx" "${flags[@]}" -Ifractals/cpu/x86 -c "$src" -o "$out/$(basename "$src").o"
  n=$((n + 1))
done
"$cxx" "${flags[@]}" -Ifractals/cpu/scalar -c fractals/moire.cpp -o "$out/moire-scalar.o"
n=$((n + 1))
echo "windows-core: $n files compiled for i686-w64-mingw32"
