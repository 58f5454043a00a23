#!/usr/bin/env bash
# End-to-end tests of the Windows installer under Wine, in a 32-bit and a 64-bit prefix side
# by side: a silent install puts the saver of the system's kind into the real system folder,
# makes it the user's screen saver with the user's timeout left alone, and lists the
# uninstaller under Add/Remove Programs; a silent uninstall leaves none of it, and leaves a
# screen saver that the user chose meanwhile as it is.
# Usage: installer.sh LUMISSA_SETUP_EXE LUMISSA_SCR_32 LUMISSA_SCR_64
set -uo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 LUMISSA_SETUP_EXE LUMISSA_SCR_32 LUMISSA_SCR_64" >&2
    exit 2
fi
setup=$(realpath "$1")
scr32=$(realpath "$2")
scr64=$(realpath "$3")

# shellcheck source=../need-tools.sh
. "$(dirname "$0")/../need-tools.sh"
need_tools "wine installer" wine wineboot wineserver Xvfb timeout
for f in "$setup" "$scr32" "$scr64"; do
    [ -e "$f" ] || { echo "missing: $f" >&2; exit 2; }
done
version=$(sed -n 's/^project(lumissa VERSION \([0-9.]*\) .*/\1/p' "$(dirname "$0")/../../../CMakeLists.txt")

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    local arch
    for arch in win32 win64; do
        [ -d "$work/$arch" ] && WINEPREFIX=$work/$arch timeout 30 wineserver -k 2>/dev/null
    done
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")" WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

desktop='HKCU\Control Panel\Desktop'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumissa'
saver='C:\windows\System32\lumissa.scr'

# reg_value KEY NAME: the value's data, as reg query prints it, in the registry's native view
# (`wine` may start the 32-bit reg of a 64-bit prefix); fails when there is none.
reg_value() {
    timeout 60 wine reg query "$1" /v "$2" /reg:$view 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 \{4\}REG_[A-Z_]* \{4\}//p" | grep .
}

# run_wine ARGS...: a program in the prefix, waiting for every process it starts (the
# uninstaller runs from a copy of itself) to end.
run_wine() {
    timeout 120 wine "$@" >/dev/null 2>&1
    timeout 120 wineserver -w
}

# A record of one prefix: "key=value" lines that the checks below read.
note() {
    echo "$1=$2" >>"$record"
}

# session ARCH: boots a prefix of the kind, installs, uninstalls, installs again and
# uninstalls after the user chose another saver; writes what it finds to $work/ARCH.record.
session() {
    local arch=$1 root view=32
    [ "$arch" = win64 ] && view=64
    export WINEPREFIX=$work/$arch WINEARCH=$arch HOME=$work/$arch-home
    record=$work/$arch.record
    root=$WINEPREFIX/drive_c
    mkdir -p "$HOME"
    timeout 240 wineboot -i >"$work/$arch-wineboot.log" 2>&1 || { note boot failed; return; }
    timeout 60 wine reg add "$desktop" /v ScreenSaveTimeOut /d 420 /f >/dev/null 2>&1
    run_wine "$setup" /S
    note system_saver "$(cmp -s "$root/windows/system32/lumissa.scr" "$([ "$arch" = win64 ] && echo "$scr64" || echo "$scr32")" && echo same)"
    note wow64_saver "$(ls "$root/windows/syswow64/lumissa.scr" 2>/dev/null)"
    note screen_saver "$(reg_value "$desktop" SCRNSAVE.EXE)"
    note timeout "$(reg_value "$desktop" ScreenSaveTimeOut)"
    local name
    for name in DisplayName DisplayVersion Publisher UninstallString; do
        note "$name" "$(reg_value "$uninstall" "$name")"
    done
    note uninstaller "$(test -f "$root/Program Files/Lumissa/uninstall.exe" && echo there)"
    run_wine 'C:\Program Files\Lumissa\uninstall.exe' /S
    note after_saver "$(find "$root/windows" -maxdepth 2 -iname lumissa.scr)"
    note after_folder "$(ls -d "$root/Program Files/Lumissa" 2>/dev/null)"
    note after_key "$(timeout 60 wine reg query "$uninstall" /reg:$view >/dev/null 2>&1 && echo there)"
    note after_screen_saver "$(reg_value "$desktop" SCRNSAVE.EXE)"
    note after_timeout "$(reg_value "$desktop" ScreenSaveTimeOut)"
    run_wine "$setup" /S
    timeout 60 wine reg add "$desktop" /v SCRNSAVE.EXE /d 'C:\windows\System32\other.scr' /f \
        >/dev/null 2>&1
    run_wine 'C:\Program Files\Lumissa\uninstall.exe' /S
    note other_screen_saver "$(reg_value "$desktop" SCRNSAVE.EXE)"
    note other_saver "$(find "$root/windows" -maxdepth 2 -iname lumissa.scr)"
}

sessions=()
for arch in win32 win64; do
    session "$arch" &
    sessions+=($!)
done
wait "${sessions[@]}"

# shellcheck source=../checks.sh
. "$(dirname "$0")/../checks.sh"

# noted RECORD KEY VALUE: the record holds that value for the key.
noted() {
    grep -qxF -- "$2=$3" "$1" || { echo "  $2: $(sed -n "s/^$2=//p" "$1")" >&2; return 1; }
}

for arch in win32 win64; do
    r=$work/$arch.record
    check "$arch: the prefix booted" test -z "$(grep '^boot=' "$r")"
    check "$arch: /S puts the system's own saver into the real system folder" noted "$r" system_saver same
    check "$arch: and none into SysWOW64" noted "$r" wow64_saver ""
    check "$arch: Lumissa is the user's screen saver" noted "$r" screen_saver "$saver"
    check "$arch: the user's timeout stays" noted "$r" timeout 420
    check "$arch: Add/Remove Programs lists Lumissa" noted "$r" DisplayName Lumissa
    check "$arch: with its version, $version" noted "$r" DisplayVersion "$version"
    check "$arch: and its publisher" noted "$r" Publisher "The Lumissa authors"
    check "$arch: and its uninstaller" \
        noted "$r" UninstallString '"C:\Program Files\Lumissa\uninstall.exe"'
    check "$arch: the uninstaller is there" noted "$r" uninstaller there
    check "$arch: uninstalling with /S removes the saver" noted "$r" after_saver ""
    check "$arch: and the uninstaller's folder" noted "$r" after_folder ""
    check "$arch: and the Add/Remove Programs entry" noted "$r" after_key ""
    check "$arch: and leaves no screen saver chosen" noted "$r" after_screen_saver ""
    check "$arch: the user's timeout stays after it" noted "$r" after_timeout 420
    check "$arch: a screen saver the user chose after the install stays chosen" \
        noted "$r" other_screen_saver 'C:\windows\System32\other.scr'
    check "$arch: while Lumissa's file goes" noted "$r" other_saver ""
done
report "wine installer"
