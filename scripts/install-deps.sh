#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Lumissa need, only those
# that are missing. Usage: install-deps.sh [run|test]; 'test' adds the test tools, the
# Windows cross compiler and Wine.
set -euo pipefail

run_packages=(cmake ninja-build g++ pkg-config libpng-dev zlib1g-dev libx11-dev libxext-dev
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-dejavu-core
  dpkg-dev file imagemagick fonts-liberation2)
test_packages=(libgtest-dev libbenchmark-dev python3 xvfb xdotool x11-utils xscreensaver
  sway grim wtype
  imagemagick clang g++-mingw-w64-i686-win32 wine wine32:i386 icoutils
  man-db desktop-file-utils procps lintian)

sudo=""
if [ "$(id -u)" != 0 ]; then
  sudo="sudo"
fi
updated=false

# install_missing PACKAGE...: apt-get installs those that are not installed yet.
install_missing() {
  local p missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      $sudo dpkg --add-architecture i386
      updated=false
    fi
  fi
  echo "Installing: ${missing[*]}"
  if [ "$updated" = false ]; then
    $sudo apt-get update -qq
    updated=true
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

packages=("${run_packages[@]}")
if [ "${1:-run}" = test ]; then
  packages+=("${test_packages[@]}")
fi
install_missing "${packages[@]}"

# The fuzz targets link libFuzzer, whose runtime comes with clang of the same major version.
if [ "${1:-run}" = test ]; then
  install_missing "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
fi
