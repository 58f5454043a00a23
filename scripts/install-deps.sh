#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Lumissa need, only those
# that are missing. Usage: install-deps.sh [run|test|web]; 'test' adds the test tools, the
# Windows cross compiler, Wine and what the web page and its tests need; 'web' installs only
# what building and serving the web page needs.
set -euo pipefail

run_packages=(cmake ninja-build g++ pkg-config libpng-dev zlib1g-dev libx11-dev libxext-dev
  libxrandr-dev libxinerama-dev
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-dejavu-core
  dpkg-dev file imagemagick fonts-liberation2)
test_packages=(libgtest-dev libbenchmark-dev python3 xvfb xdotool x11-utils xscreensaver
  sway grim wtype swayidle swaylock x11-xserver-utils i3lock
  imagemagick clang g++-mingw-w64-i686-win32 wine wine32:i386 icoutils
  man-db desktop-file-utils procps lintian appstream)
# emscripten brings its clang, lld, llvm and binaryen and takes any nodejs from 12 on, so a newer
# one that is installed stays; python3 serves the page. Chromium runs the page in the tests.
web_packages=(cmake ninja-build nodejs emscripten python3)
web_test_packages=(chromium)
# The 64-bit Windows build and its Wine, and NSIS for the Windows installer.
windows_test_packages=(g++-mingw-w64-x86-64-win32 wine64 nsis)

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

case "${1:-run}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}" "${web_packages[@]}"
    "${web_test_packages[@]}" "${windows_test_packages[@]}") ;;
  web) packages=("${web_packages[@]}") ;;
  *) echo "usage: install-deps.sh [run|test|web]" >&2; exit 2 ;;
esac
install_missing "${packages[@]}"

# The fuzz targets link libFuzzer, whose runtime comes with clang of the same major version.
if [ "${1:-run}" = test ]; then
  install_missing "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
fi
