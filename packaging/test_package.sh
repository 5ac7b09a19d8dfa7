#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it:
#   test_package.sh BUILD_DIR SOURCE_DIR CPACK
# its file list, its dependencies, the desktop entries (desktop-file-validate),
# the manual pages (with the teachers' notes and the experiments), the
# programs unpacked into a temporary root (dpkg -x) taking the same pictures
# headless as the build tree, and the launcher, installed and in the source
# tree, preparing waves' directory with the Wogen.ini of the build so that
# waves starts at its menu, starting a prepared experiment with its values
# in a directory of its own without touching the user's own settings, and
# the editor helper working without a terminal. The programs are those of
# programs/list.txt.
set -uo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
cpack="$3"
package=physik-simulationen
mapfile -t programs < <(sed -n 's/^\[\(.*\)\]\r\?$/\1/p' "$source/programs/list.txt")
sizes=(16 32 48 64 128 256)

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

(cd "$build" && "$cpack" -G DEB -B "$tmp/deb" >"$tmp/cpack.log" 2>&1) || {
  cat "$tmp/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
}
deb=("$tmp"/deb/"$package"_*.deb)
[[ -f "${deb[0]}" ]] || { echo "FAIL: no package in $tmp/deb" >&2; exit 1; }
echo "package: ${deb[0]##*/}, $(stat -c %s "${deb[0]}") bytes," \
  "installed $(dpkg-deb -f "${deb[0]}" Installed-Size) KiB"

# The file list.
dpkg-deb -c "${deb[0]}" | awk '{print $NF}' | sed 's|^\./|/|' >"$tmp/files"
expected=("/usr/bin/$package" "/usr/share/$package/egavga.bgi" "/usr/share/$package/tscr.chr"
  "/usr/share/doc/$package/copyright" "/usr/share/doc/$package/changelog.gz"
  "/usr/share/man/man1/$package.1.gz" "/usr/share/$package/programs/list.txt"
  "/usr/share/$package/programs/waves/Wogen.ini")
for size in "${sizes[@]}"; do
  expected+=("/usr/share/icons/hicolor/${size}x$size/apps/$package.png")
done
for program in "${programs[@]}"; do
  expected+=("/usr/bin/$program" "/usr/share/applications/$package-$program.desktop"
    "/usr/share/man/man1/$program.1.gz")
  # The experiments, as the build made them.
  if [[ -d "$build/versuche/$program" ]]; then
    while IFS= read -r file; do
      expected+=("/usr/share/$package/versuche/$program/$file")
    done < <(cd "$build/versuche/$program" && find . -type f | sed 's|^\./||')
  fi
  for size in "${sizes[@]}"; do
    expected+=("/usr/share/icons/hicolor/${size}x$size/apps/$package-$program.png")
  done
done
for file in "${expected[@]}"; do
  grep -qx -- "$file" "$tmp/files" || fail "the package lacks $file"
done
# The libraries come from the binaries (dpkg-shlibdeps), SDL2 among them.
depends="$(dpkg-deb -f "${deb[0]}" Depends)"
[[ "$depends" == *libsdl2* && "$depends" == *libc6* ]] || fail "Depends: $depends"

root="$tmp/root"
dpkg -x "${deb[0]}" "$root"

# Every icon is a PNG of its folder's size (width and height in its header).
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'; }
for icon in "$root"/usr/share/icons/hicolor/*/apps/*.png; do
  folder="${icon%/apps/*}"
  [[ "$(png_size "$icon")" == "${folder##*/}" ]] || fail "$icon is $(png_size "$icon")"
done
[[ "$(png_size "$build/pictures/chargefield.png")" == 320x200 &&
  "$(png_size "$build/pictures/waves.png")" == 640x350 ]] || fail "pictures not at the machine's size"

for entry in "$root"/usr/share/applications/*.desktop; do
  output="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate: $output"
  [[ "$output" != *error:* && "$output" != *warning:* ]] || fail "$output"
done

for program in "${programs[@]}"; do
  page="$root/usr/share/man/man1/$program.1.gz"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
  [[ -z "$warnings" ]] || fail "$program.1: $warnings"
  # The teachers' note is in the page (its first line, as roff text).
  first="$(head -n 1 "$source/docs/hinweise/$program.txt")"
  zcat "$page" | grep -qxF -- "$first" || fail "$program.1 lacks the note \"$first\""
  # Each experiment with its name and title.
  while IFS= read -r name; do
    zcat "$page" | grep -qxF -- ".B ${name//-/\\-}" || fail "$program.1 does not list the experiment $name"
  done < <(sed -n 's/^\[\(.*\)\]\r\?$/\1/p' "$source/programs/$program/versuche.txt" 2>/dev/null)

  # Nothing refers to the build tree; the same key script gives the same
  # picture as the build tree's program.
  ! grep -qaF -- "$build" "$root/usr/bin/$program" || fail "$program refers to $build"
  cmake -DPROGRAM="$root/usr/bin/$program" -DKEYS_FILE="$source/packaging/keys/$program.keys" \
    -DDRIVER_DIR="$root/usr/share/$package" -DWORK_DIR="$tmp/work/$program" -DTAKE=bild.png \
    -DOUTPUT="$tmp/pictures/$program.png" -P "$source/cmake/run_headless.cmake" ||
    fail "$program from the package took no picture"
  cmp -s "$tmp/pictures/$program.png" "$build/pictures/$program.png" ||
    fail "$program from the package: picture differs from $build/pictures/$program.png"
done

# The launcher, installed and in the source tree: waves reaches its menu
# without the driver-directory question, with no terminal.
for launcher in "$root/usr/bin/$package" "$source/simulationen"; do
  home="$tmp/home-${launcher//\//_}"
  env -u SIM_SNAP_DIR SIM_HOME="$home" SIM_BUILD_DIR="$build" SIM_DISPLAY=headless \
    SIM_KEYS='snap:menu "D" "j"' setsid -w "$launcher" waves </dev/null >"$tmp/launcher.log" 2>&1
  grep -q "Bitte drücken Sie F1" "$home/waves/menu.txt" 2>/dev/null ||
    fail "$launcher: waves did not start at its menu: $(cat "$tmp/launcher.log")"
  for file in egavga.bgi tscr.chr edit.com Wogen.ini; do
    [[ -f "$home/waves/$file" ]] || fail "$launcher: $home/waves/$file missing"
  done
  cmp -s "$home/waves/Wogen.ini" "$build/programs/waves/Wogen.ini" ||
    fail "$launcher: Wogen.ini differs from the one waves wrote at build time"
done

# A prepared experiment, from the installed launcher and the source tree's,
# for a user whose HOME is new: it starts with the experiment's values in
# ~/Physik-Simulationen/Versuche/oscillo/schwebung, keeps what is changed
# there for its next start, and leaves ~/Physik-Simulationen/oscillo (the
# user's own settings, written by a first start) as it was.
state() { (cd "$1" && find . -printf '%p %y %s %m %T@\n' | sort && find . -type f -exec md5sum {} + | sort); }
for launcher in "$root/usr/bin/$package" "$source/simulationen"; do
  user="$tmp/user-${launcher//\//_}"
  mkdir -p "$user"
  start() {
    env -u SIM_SNAP_DIR -u SIM_HOME HOME="$user" SIM_BUILD_DIR="$build" SIM_DISPLAY=headless \
      SIM_KEYS="$1" setsid -w "$launcher" "${@:2}" </dev/null >>"$tmp/experiment.log" 2>&1
  }
  own="$user/Physik-Simulationen/oscillo"
  experiment="$user/Physik-Simulationen/Versuche/oscillo/schwebung"
  start '"7" Enter Esc' oscillo
  grep -aq "Periode1= 7.0" "$own/Wippo.ini" 2>/dev/null || fail "$launcher: no own Wippo.ini: $(cat "$tmp/experiment.log")"
  before="$(state "$own")"
  start 'snap:form "12" Enter Esc' oscillo schwebung ||
    fail "$launcher oscillo schwebung: $(cat "$tmp/experiment.log")"
  form="$(cat "$experiment/form.txt" 2>/dev/null)"
  [[ "$form" == *"Periode1,  10.0 ,Amplitude1,  60"* && "$form" == *"Periode2,  11.0 ,Amplitude2,  60"* ]] ||
    fail "$launcher oscillo schwebung does not start with the experiment's values: $form"
  start 'snap:again Esc' oscillo schwebung
  [[ "$(cat "$experiment/again.txt" 2>/dev/null)" == *"Periode1,  12.0 ,Amplitude1,  60"* ]] ||
    fail "$launcher oscillo schwebung does not keep what was changed in it"
  [[ "$(state "$own")" == "$before" ]] || fail "$launcher oscillo schwebung changed $own"
  # The menu fits a terminal of 80 x 24, and "1a" in it starts the same
  # experiment in the same directory.
  menu="$(printf '1a\n0\n' | env -u SIM_SNAP_DIR -u SIM_HOME HOME="$user" SIM_BUILD_DIR="$build" \
    SIM_DISPLAY=headless SIM_KEYS='snap:viamenu Esc' "$launcher" 2>&1 | sed '/Ihre Wahl: /q')"
  (($(wc -l <<<"$menu") <= 24)) || fail "$launcher: the menu is longer than 24 lines: $menu"
  (($(LC_ALL=C.UTF-8 wc -L <<<"$menu") <= 80)) || fail "$launcher: the menu is wider than 80 columns: $menu"
  [[ "$(cat "$experiment/viamenu.txt" 2>/dev/null)" == *"Periode1,  12.0 ,Amplitude1,  60"* ]] ||
    fail "$launcher: 1a in the menu did not start oscillo schwebung: $menu"
  start '' oscillo keinversuch && fail "$launcher accepted an unknown experiment"
  grep -q "Unbekannter Versuch: keinversuch (schwebung " "$tmp/experiment.log" ||
    fail "$launcher: no message for an unknown experiment: $(cat "$tmp/experiment.log")"
done

# The copyright file names every program.
for program in "${programs[@]}"; do
  grep -q "^Files: .*usr/bin/$program\b" "$root/usr/share/doc/$package/copyright" ||
    fail "copyright does not name usr/bin/$program"
done

# The editor helper without a terminal hands the file to a terminal
# emulator of the desktop (here a stand-in that records its arguments).
mkdir -p "$tmp/bin"
printf '#!/bin/sh\necho "$*" >"%s/editor.log"\n' "$tmp" >"$tmp/bin/x-terminal-emulator"
chmod +x "$tmp/bin/x-terminal-emulator"
(cd "$home/waves" && VISUAL=true PATH="$tmp/bin:/usr/bin:/bin" setsid -w ./edit.com wogen.ini \
  </dev/null >/dev/null 2>&1)
[[ "$(cat "$tmp/editor.log" 2>/dev/null)" == "-e true wogen.ini" ]] ||
  fail "edit.com without a terminal: $(cat "$tmp/editor.log" 2>/dev/null)"

((failures == 0)) || exit 1
echo "package checks passed"
