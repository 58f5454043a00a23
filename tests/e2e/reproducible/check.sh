#!/usr/bin/env bash
# Two builds of one commit give the same files.
#   check.sh scr        lumissa.scr, 32-bit and 64-bit: two fresh build folders of each, only
#                       the saver built in each (its resources included), compared byte for
#                       byte; the PE header carries no link time.
#   check.sh deb BUILD  the Debian package of a built tree, packed twice a few seconds apart
#                       with SOURCE_DATE_EPOCH set as make package sets it, compared byte for
#                       byte; these and the one make package wrote are dated at the last commit.
set -uo pipefail
# shellcheck source=../checks.sh
. "$(dirname "$0")/../checks.sh"
cd "$(dirname "$0")/../../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

same_file() {
    cmp "$1" "$2" || { echo "  $1 and $2 differ" >&2; return 1; }
}

# build_scr TRIPLET DIR: configures DIR for the triplet's toolchain and builds lumissa.scr.
build_scr() {
    cmake -S . -B "$2" -G Ninja --toolchain "$PWD/cmake/$1.cmake" -DCMAKE_BUILD_TYPE=Release \
        >"$2.log" 2>&1 && cmake --build "$2" --target lumissa >>"$2.log" 2>&1 ||
        { echo "  the build in $2 failed:" >&2; tail -n 20 "$2.log" >&2; return 1; }
}

# The PE header's TimeDateStamp as objdump reads it: 0 when no time went in.
no_link_time() {
    local stamp
    stamp=$(TZ=UTC "$1-objdump" -p "$2" | sed -n 's/^Time\/Date[[:space:]]*//p')
    [ "$(TZ=UTC date -d "$stamp" +%s 2>/dev/null)" = 0 ] || { echo "  Time/Date: $stamp" >&2; return 1; }
}

check_scr() {
    local triplet
    for triplet in i686-w64-mingw32 x86_64-w64-mingw32; do
        build_scr "$triplet" "$work/$triplet-a" && sleep 2 && build_scr "$triplet" "$work/$triplet-b" ||
            { check "$triplet: two builds of lumissa.scr" false; continue; }
        check "$triplet: two builds in two folders give the same lumissa.scr" \
            same_file "$work/$triplet-a/lumissa.scr" "$work/$triplet-b/lumissa.scr"
        check "$triplet: the PE header of lumissa.scr has no link time" \
            no_link_time "$triplet" "$work/$triplet-a/lumissa.scr"
    done
}

# pack BUILD OUT: the package of BUILD written to the folder OUT.
pack() {
    mkdir -p "$2"
    (cd "$1" && SOURCE_DATE_EPOCH=$epoch cpack -G DEB -B "$2" >"$2.log" 2>&1) ||
        { echo "  cpack failed:" >&2; tail -n 20 "$2.log" >&2; return 1; }
}

check_deb() {
    local build
    build=$(cd "$1" && pwd)
    epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
    pack "$build" "$work/deb-a" && sleep 2 && pack "$build" "$work/deb-b" ||
        { check "two packings of the package" false; return; }
    local a b
    a=$(ls "$work"/deb-a/lumissa_*.deb)
    b=$(ls "$work"/deb-b/lumissa_*.deb)
    check "two packings give the same .deb" same_file "$a" "$b"
    local made
    for made in "$a" "$build"/lumissa_*.deb; do
        check "every file in $(basename "$(dirname "$made")")/$(basename "$made") is dated at the last commit" \
            dated_at "$made"
    done
}

# dated_at DEB: every member of the package's data has the time of $epoch.
dated_at() {
    local listing
    listing=$(dpkg-deb --fsys-tarfile "$1" | TZ=UTC tar -tv --full-time) || return 1
    ! grep -v " $(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S') " <<<"$listing" >&2
}

case "${1:-}" in
    scr) check_scr ;;
    deb) [ $# -eq 2 ] || { echo "usage: $0 deb BUILD" >&2; exit 2; }
        check_deb "$2" ;;
    *) echo "usage: $0 scr | deb BUILD" >&2; exit 2 ;;
esac
report reproducible
