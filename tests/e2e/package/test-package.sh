#!/usr/bin/env bash
# Installs the Debian package of BUILD_DIR as a user does (apt-get install ./lumissa_*.deb),
# checks it with lintian and what it installed, runs the installed saver under Xvfb and under xscreensaver set up
# from the installed description and the README's programs line, removes the package and
# checks that nothing of it is left. Needs root, as CI runs it. Usage: test-package.sh BUILD_DIR
# shellcheck disable=SC2015  # in "test && pass || fail", pass never fails
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

build=${1:?usage: test-package.sh BUILD_DIR}
require dpkg-deb dpkg-query apt-get Xvfb import identify xdotool xscreensaver \
  xscreensaver-command runuser man python3 desktop-file-validate lintian compare dpkg-parsechangelog \
  appstreamcli
[ "$(id -u)" = 0 ] || sudo -n true 2>/dev/null || die "installing the package needs root or sudo without a password"

shopt -s nullglob
debs=("$build"/lumissa_*.deb)
shopt -u nullglob
[ ${#debs[@]} -eq 1 ] || die "expected one $build/lumissa_*.deb, found ${#debs[@]} (make package builds it)"
package_installed && die "lumissa is installed on this machine already; remove it first (apt-get remove lumissa)"

work=$(mktemp -d)
chmod 755 "$work"
cp "${debs[0]}" "$work/"
deb=$work/$(basename "${debs[0]}")
installed=0
cleanup() {
  stop_started
  if [ "$installed" = 1 ] && package_installed; then
    as_root timeout 300 apt-get remove -y -qq lumissa >/dev/null 2>&1 || echo "FAIL: could not remove lumissa" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

version=$(sed -n 's/^project(lumissa VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
icon_sizes=(16 32 48 64 128 256)

# Package name, version, and the dependencies on the libraries and data the programs use.
check_control() {
  [ "$(dpkg-deb -f "$deb" Package)" = lumissa ] && pass "package name" || fail "package name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] && pass "version $version" ||
    fail "package version $(dpkg-deb -f "$deb" Version), project version $version"
  local depends dep
  depends=$(dpkg-deb -f "$deb" Depends)
  for dep in libx11-6 libxext6 libfreetype6 libfontconfig1 fontconfig libpng16-16 fonts-liberation2; do
    if grep -qE "(^|, )$dep( |,|$)" <<<"$depends"; then pass "depends on $dep"; else fail "no dependency on $dep in: $depends"; fi
  done
  # On a fresh machine apt-get fetches every dependency: each must be a package it knows.
  local unknown=() names
  read -ra names <<<"$(sed -E 's/ *\([^)]*\)//g; s/,/ /g' <<<"$depends")"
  for dep in "${names[@]}"; do
    apt-cache policy "$dep" 2>/dev/null | grep -E '^ *Candidate:' | grep -qv '(none)' || unknown+=("$dep")
  done
  [ ${#unknown[@]} -eq 0 ] && pass "apt can fetch every dependency" || fail "no candidate for: ${unknown[*]}"
}

# lintian on the package as a distribution would take it: no error and no warning (the
# informational tags that stay are explained in packaging/CMakeLists.txt). Not as root, which
# lintian advises against.
check_lintian() {
  local log=$work/lintian.log status=0
  (cd "$work" && runuser -u nobody -- env HOME="$work" timeout 600 \
    lintian --fail-on error,warning "$(basename "$deb")") >"$log" 2>&1 || status=$?
  if [ "$status" = 0 ] && ! grep -qE '^[EW]: ' "$log"; then
    pass "lintian: no errors and no warnings"
  else
    fail "lintian (status $status):"
    sed 's/^/    /' "$log" >&2
  fi
}

# Every file and link of the package, as 'PATH' or 'PATH -> TARGET', sorted.
package_files() {
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); if ($7 == "->") print $6 " -> " $8; else print $6 }' | sort
}

check_contents() {
  local expected
  expected=$(sort <<'EOF'
/usr/bin/lumissa -> ../libexec/xscreensaver/lumissa
/usr/bin/lumissa-render
/usr/libexec/xscreensaver/lumissa
/usr/share/applications/lumissa.desktop
/usr/share/applications/screensavers/lumissa.desktop
/usr/share/doc/lumissa/changelog.gz
/usr/share/doc/lumissa/copyright
/usr/share/icons/hicolor/128x128/apps/lumissa.png
/usr/share/icons/hicolor/16x16/apps/lumissa.png
/usr/share/icons/hicolor/256x256/apps/lumissa.png
/usr/share/icons/hicolor/32x32/apps/lumissa.png
/usr/share/icons/hicolor/48x48/apps/lumissa.png
/usr/share/icons/hicolor/64x64/apps/lumissa.png
/usr/share/man/man1/lumissa-render.1.gz
/usr/share/man/man6/lumissa.6.gz
/usr/share/metainfo/example.lumissa.Lumissa.metainfo.xml
/usr/share/xscreensaver/config/lumissa.xml
EOF
)
  local actual
  actual=$(package_files)
  if [ "$actual" = "$expected" ]; then
    pass "the package holds exactly the expected files"
  else
    fail "package contents differ from the expected list:"
    diff <(echo "$expected") <(echo "$actual") | sed 's/^/    /' >&2
  fi
}

# Every path of the package (directories too) that exists before installing: those must
# still exist after removal, all others must be gone.
record_existing() {
  local path
  existing_before=()
  while read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then existing_before+=("$path"); fi
  done < <(dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); sub(/\/$/, "", $6); print ($6 == "" ? "/." : $6) }')
}

install_package() {
  record_existing
  local path
  for path in "${existing_before[@]}"; do
    [ -d "$path" ] && [ ! -L "$path" ] && continue
    die "$path exists before installing: the package would overwrite it"
  done
  installed=1
  if (cd "$work" && as_root timeout 300 apt-get install -y -qq "./$(basename "$deb")") >"$work/apt-install.log" 2>&1 &&
    package_installed; then
    pass "apt-get install ./$(basename "$deb")"
  else
    sed 's/^/    /' "$work/apt-install.log" >&2
    die "apt-get install ./$(basename "$deb") failed"
  fi
}

check_commands() {
  [ "$(command -v lumissa-render)" = /usr/bin/lumissa-render ] && pass "lumissa-render on the PATH" ||
    fail "lumissa-render is at '$(command -v lumissa-render)'"
  local out package_version
  package_version=$(dpkg-query -W -f='${Version}' lumissa)
  out=$(timeout 60 lumissa-render --version 2>&1)
  [ "$out" = "lumissa-render $package_version" ] && pass "lumissa-render --version: $out, the package's version" ||
    fail "lumissa-render --version printed '$out', the package is $package_version"
  out=$(timeout 60 lumissa --version 2>&1)
  [ "$out" = "lumissa $package_version" ] && pass "lumissa --version: $out, the package's version" ||
    fail "lumissa --version printed '$out', the package is $package_version"
  if timeout 60 lumissa-render --figure koch --level 3 --size 97x61 --output "$work/koch.png" &&
    [ "$(identify -format '%wx%h' "$work/koch.png")" = 97x61 ]; then
    pass "the installed lumissa-render writes a 97x61 picture"
  else
    fail "the installed lumissa-render did not write a 97x61 PNG"
  fi
  [ "$(command -v lumissa)" = /usr/bin/lumissa ] && pass "lumissa on the PATH" ||
    fail "lumissa is at '$(command -v lumissa)'"
  [ "$(readlink -f /usr/bin/lumissa)" = /usr/libexec/xscreensaver/lumissa ] &&
    pass "/usr/bin/lumissa leads to the display mode" || fail "/usr/bin/lumissa -> $(readlink -f /usr/bin/lumissa)"
}

check_man_pages() {
  local page section out err
  for page in lumissa.6 lumissa-render.1; do
    section=${page##*.}
    page=${page%.*}
    err=$work/man-$page.err
    out=$(MANWIDTH=80 timeout 60 man --warnings "$section" "$page" 2>"$err")
    if [ -s "$err" ]; then
      fail "man --warnings $page:"
      sed 's/^/    /' "$err" >&2
    elif grep -qi "^${page}(${section})" <<<"$out" && grep -q "^NAME" <<<"$out" &&
      grep -q "^ *$page - " <<<"$out"; then
      pass "man $section $page renders without warnings"
    else
      fail "man $section $page did not render its NAME section"
    fi
  done
}

# validate_entry FILE: desktop-file-validate finds no error and no warning.
validate_entry() {
  local out
  if out=$(desktop-file-validate "$1" 2>&1) && ! grep -qE "(error|warning):" <<<"$out"; then
    pass "desktop-file-validate $1"
  else
    fail "desktop-file-validate $1: $out"
  fi
}

# entry_key FILE KEY: the value of KEY in the entry.
entry_key() { sed -n "s/^$2=//p" "$1" 2>/dev/null; }

check_desktop_entries() {
  local saver=/usr/share/applications/screensavers/lumissa.desktop
  local launcher=/usr/share/applications/lumissa.desktop file exec
  validate_entry "$saver"
  grep -qx "Categories=Screensaver;" "$saver" && pass "the saver's entry is a screen saver" ||
    fail "no Categories=Screensaver; in $saver"
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$saver")
  [ -x "$exec" ] && pass "the saver's entry runs $exec" || fail "the saver's entry's Exec '$exec' is not executable"
  validate_entry "$launcher"
  [ "$(entry_key "$launcher" Name)" = Lumissa ] && pass "the launcher is named Lumissa" ||
    fail "the launcher is named '$(entry_key "$launcher" Name)'"
  [ "$(entry_key "$launcher" Exec)" = "lumissa --window" ] && pass "the launcher runs lumissa --window" ||
    fail "the launcher runs '$(entry_key "$launcher" Exec)'"
  grep -qE '^Categories=(.*;)?Graphics;' "$launcher" && pass "the launcher is in the Graphics menu" ||
    fail "the launcher's categories: $(entry_key "$launcher" Categories)"
  ! grep -qE '^(OnlyShowIn|NotShowIn|NoDisplay|Hidden)=' "$launcher" &&
    pass "the launcher shows in every desktop" || fail "the launcher is hidden somewhere: $(grep -E '^(OnlyShowIn|NotShowIn|NoDisplay|Hidden)=' "$launcher")"
  local size icon
  for file in "$saver" "$launcher"; do
    for size in "${icon_sizes[@]}"; do
      icon=/usr/share/icons/hicolor/${size}x$size/apps/$(entry_key "$file" Icon).png
      [ "$(identify -format '%m %wx%h' "$icon" 2>/dev/null)" = "PNG ${size}x$size" ] &&
        pass "$(basename "$(dirname "$file")")/$(basename "$file"): icon $icon is a ${size}x$size PNG" ||
        fail "$file: icon $icon is not a ${size}x$size PNG"
    done
  done
}

# The theme's 32 x 32 icon is the Windows icon's image, pixel for pixel, transparency included.
check_icons() {
  local ico=$build/tools/icon/lumissa.ico differing
  differing=$(compare -metric AE "${ico}[0]" /usr/share/icons/hicolor/32x32/apps/lumissa.png null: 2>&1)
  [ "$differing" = 0 ] && pass "the 32x32 icon is the Windows icon's 32x32 image" ||
    fail "the 32x32 icon differs from $ico's first image: $differing"
}

# The machine-readable copyright file carries the licence of LICENSE, word for word; the
# changelog is the package's version, by its maintainer.
check_docs() {
  local copyright=/usr/share/doc/lumissa/copyright changelog=/usr/share/doc/lumissa/changelog.gz
  head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
    grep -qx 'License: Expat' "$copyright" && grep -qx 'Copyright: [0-9-]* The Lumissa authors' "$copyright" &&
    pass "copyright: machine-readable, MIT (Expat), The Lumissa authors" ||
    fail "$copyright is not the machine-readable MIT copyright of The Lumissa authors"
  # The licence text: LICENSE from its permission notice on, and the copyright file's stand-alone
  # License paragraph with its one-space indent and its "." blank lines undone.
  if diff <(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE") \
    <(awk '/^License: Expat$/ { n++ } n == 2 && /^ / { print }' "$copyright" | sed 's/^ //; s/^\.$//') >/dev/null; then
    pass "copyright holds LICENSE's licence text"
  else
    fail "the licence text in $copyright differs from LICENSE"
  fi
  local log=$work/changelog
  if gzip -dc "$changelog" >"$log" 2>/dev/null; then
    [ "$(dpkg-parsechangelog -l "$log" -S Version)" = "$(dpkg-deb -f "$deb" Version)" ] &&
      [ "$(dpkg-parsechangelog -l "$log" -S Maintainer)" = "$(dpkg-deb -f "$deb" Maintainer)" ] &&
      pass "changelog.gz: version $(dpkg-parsechangelog -l "$log" -S Version) by the package's maintainer" ||
      fail "changelog.gz is version '$(dpkg-parsechangelog -l "$log" -S Version)' by '$(dpkg-parsechangelog -l "$log" -S Maintainer)'"
  else
    fail "$changelog is not gzip"
  fi
}

# The AppStream description: valid by appstreamcli (no error or warning), its ID the file's
# name, launching the installed launcher, and the package's release as the changelog dates it.
check_metainfo() {
  local file out
  file=$(package_files | grep -m1 '^/usr/share/metainfo/.*\.metainfo\.xml$')
  [ -f "$file" ] || { fail "no metainfo file installed in /usr/share/metainfo"; return; }
  if out=$(appstreamcli validate --no-net "$file" 2>&1) && ! grep -qE '^[EW]: ' <<<"$out"; then
    pass "appstreamcli validate $file: $(tail -n1 <<<"$out")"
  else
    fail "appstreamcli validate $file: $out"
  fi
  local id desktop release date
  id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$file")
  [ "$(basename "$file")" = "$id.metainfo.xml" ] && [[ $id =~ ^[a-z]+\.[a-z]+\.[A-Za-z]+$ ]] &&
    pass "the metainfo's ID $id is reverse-DNS and names its file" ||
    fail "the metainfo's ID '$id' for the file $(basename "$file")"
  desktop=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$file")
  [ -n "$desktop" ] && [ -f "/usr/share/applications/$desktop" ] &&
    pass "the metainfo launches /usr/share/applications/$desktop" ||
    fail "the metainfo's launchable '$desktop' is not installed"
  release=$(sed -n 's:.*<release version="\([^"]*\)" date="\([^"]*\)".*:\1 \2:p' "$file")
  gzip -dc /usr/share/doc/lumissa/changelog.gz >"$work/metainfo-changelog"
  date=$(date -u -d "$(dpkg-parsechangelog -l "$work/metainfo-changelog" -S Date)" +%F)
  [ "$release" = "$(dpkg-deb -f "$deb" Version) $date" ] &&
    pass "the metainfo's release is the package's: $release" ||
    fail "the metainfo's release '$release', the package's $(dpkg-deb -f "$deb" Version) $date"
}

# The command the xscreensaver settings build from the installed description: the mode's
# name and the arguments of its command elements.
xscreensaver_command() {
  python3 - /usr/share/xscreensaver/config/lumissa.xml <<'EOF'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "screensaver", root.tag
assert root.get("_label"), "no _label"
assert (root.findtext("_description") or "").strip(), "no _description"
print(" ".join([root.get("name")] + [c.get("arg") for c in root.findall("command")]))
EOF
}

# The README's line for the programs list (the one that ends in \n\).
readme_programs_line() {
  grep -E '^ *lumissa .*\\n\\$' "$source_dir/README.md"
}

check_full_screen() {
  start_xvfb 640x480
  DISPLAY=$display lumissa /s >"$work/saver.log" 2>&1 &
  local pid=$!
  track "$pid"
  if wait_for 60 screen_drawn; then
    pass "the installed saver draws full screen under Xvfb"
  else
    fail "the installed saver showed no picture within 60 s ($(screen_colours) colours)"
  fi
  DISPLAY=$display timeout 10 xdotool key space
  if wait_exit 15 "$pid"; then
    [ "$exit_code" = 0 ] && pass "a key closes the saver, exit status 0" || fail "saver exit status $exit_code after a key"
  else
    fail "the saver did not close within 15 s of a key"
  fi
  stop_started
}

about_box_window() {
  about_window=$(DISPLAY=$display timeout 10 xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1)
  [ -n "$about_window" ]
}

# The about box with the installed fonts: shown, with its text, and closed by Enter on OK.
check_about_box() {
  start_xvfb 640x480
  DISPLAY=$display lumissa /c >"$work/about.log" 2>&1 &
  local pid=$!
  track "$pid"
  if wait_for 30 about_box_window "$pid" && wait_for 10 screen_drawn; then
    pass "lumissa /c shows the about box"
  else
    fail "lumissa /c showed no about box within 30 s: $(head -c 300 "$work/about.log")"
  fi
  [ -n "${about_window:-}" ] && DISPLAY=$display timeout 10 xdotool windowfocus --sync "$about_window" key Return
  if wait_exit 15 "$pid"; then
    [ "$exit_code" = 1 ] && pass "Enter closes the about box, exit status 1" || fail "about box exit status $exit_code"
  else
    fail "the about box stayed open 15 s after Enter"
  fi
  stop_started
}

# As the unprivileged user that runs the daemon.
as_user() { timeout 20 runuser -u nobody -- env HOME="$home" DISPLAY="$display" "$@"; }
daemon_answers() { as_user xscreensaver-command -time >/dev/null 2>&1; }
find_mode() {
  local p
  mode_pid=""
  for p in $(descendants "$daemon_pid"); do
    [ "$(cat "/proc/$p/comm" 2>/dev/null)" = lumissa ] && mode_pid=$p
  done
  [ -n "$mode_pid" ]
}

write_xscreensaver_settings() {
  home=$work/home
  mkdir -p "$home"
  {
    printf 'timeout: 1:00:00\nlock: False\nsplash: False\nfade: False\nunfade: False\n'
    printf 'mode: one\nselected: 0\nprograms: \\\n%s\n\n' "$1"
  } >"$home/.xscreensaver"
  chown -R nobody "$home"
}

check_xscreensaver() {
  local command line
  command=$(xscreensaver_command) || { fail "the installed lumissa.xml is not a valid description"; return; }
  line=$(readme_programs_line)
  [ -n "$line" ] || { fail "README.md has no programs line for lumissa"; return; }
  [ "$(sed -E 's/[[:space:]]*\\n\\$//; s/^[[:space:]]*//' <<<"$line")" = "$command" ] &&
    pass "README's programs line runs '$command', as lumissa.xml says" ||
    fail "README's programs line '$line' differs from lumissa.xml's command '$command'"
  write_xscreensaver_settings "$line"
  start_xvfb 640x480
  runuser -u nobody -- env HOME="$home" DISPLAY="$display" xscreensaver -no-splash >"$work/xscreensaver.log" 2>&1 &
  daemon_pid=$!
  track "$daemon_pid"
  wait_for 20 daemon_answers || { fail "xscreensaver did not answer within 20 s"; tail "$work/xscreensaver.log" >&2; return; }
  as_user xscreensaver-command -activate >/dev/null
  if ! wait_for 20 find_mode; then
    fail "xscreensaver did not start lumissa within 20 s"
    tail "$work/xscreensaver.log" >&2
    return
  fi
  [ "$(readlink "/proc/$mode_pid/exe")" = /usr/libexec/xscreensaver/lumissa ] &&
    pass "xscreensaver runs /usr/libexec/xscreensaver/lumissa" || fail "xscreensaver runs $(readlink "/proc/$mode_pid/exe")"
  tr '\0' '\n' <"/proc/$mode_pid/environ" | grep -q '^XSCREENSAVER_WINDOW=' &&
    pass "xscreensaver hands over its window" || fail "no XSCREENSAVER_WINDOW for the mode"
  wait_for 60 screen_drawn && pass "lumissa draws under xscreensaver" ||
    fail "no picture under xscreensaver within 60 s ($(screen_colours) colours)"
  as_user xscreensaver-command -deactivate >/dev/null
  wait_for 15 not_running "$mode_pid" && pass "xscreensaver stops lumissa when it unblanks" ||
    fail "lumissa still runs 15 s after xscreensaver unblanked"
  as_user xscreensaver-command -exit >/dev/null
  wait_for 15 not_running "$daemon_pid" || fail "xscreensaver did not exit within 15 s"
  stop_started
}

remove_package() {
  local listed path
  listed=$(dpkg -L lumissa)
  if as_root timeout 300 apt-get remove -y -qq lumissa >"$work/apt-remove.log" 2>&1 && ! package_installed; then
    pass "apt-get remove lumissa"
  else
    sed 's/^/    /' "$work/apt-remove.log" >&2
    fail "apt-get remove lumissa failed"
    return
  fi
  local left=()
  while read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    printf '%s\n' "${existing_before[@]}" | grep -qxF "$path" || left+=("$path")
  done <<<"$listed"
  [ ${#left[@]} -eq 0 ] && pass "removal leaves none of dpkg -L's files" || fail "left after removal: ${left[*]}"
}

check_control
check_lintian
check_contents
install_package
check_commands
check_man_pages
check_desktop_entries
check_icons
check_docs
check_metainfo
check_full_screen
check_about_box
check_xscreensaver
remove_package

summary package
