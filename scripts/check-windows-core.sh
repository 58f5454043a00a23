#!/usr/bin/env bash
# Compiles saver/ and fractals/ to objects for 32-bit Windows against the real <windows.h>,
# with the numeric flags of the Windows build, so the two builds never drift apart.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cxx=i686-w64-mingw32-g++
read -ra numeric < <(cmake -P cmake/numerics.cmake i686)
flags=(-std=c++20 -O2 -Wall -Wextra -Werror "${numeric[@]}" -DUNICODE -D_UNICODE -Ifractals -Isaver)
n=0
for src in saver/*.cpp fractals/*.cpp; do
  "$cxx" "${flags[@]}" -c "$src" -o "$out/$(basename "$src").o"
  n=$((n + 1))
done
echo "windows-core: $n files compiled for i686-w64-mingw32"
