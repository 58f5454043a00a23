#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Lumissa need, only those
# that are missing. Usage: install-deps.sh [run|test]; 'test' adds the test tools, the
# Windows cross compiler and Wine.
set -euo pipefail

run_packages=(cmake ninja-build g++ pkg-config libpng-dev zlib1g-dev libx11-dev libxext-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-dejavu-core
  dpkg-dev file imagemagick fonts-liberation2)
test_packages=(libgtest-dev libbenchmark-dev python3 xvfb xdotool x11-utils xscreensaver
  imagemagick clang libclang-rt-14-dev g++-mingw-w64-i686-win32 wine wine32:i386
  man-db desktop-file-utils procps)

packages=("${run_packages[@]}")
if [ "${1:-run}" = test ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" != 0 ]; then
  sudo="sudo"
fi
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
