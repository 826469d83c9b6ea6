#!/usr/bin/env bash
# `make install` without root: the build installed under a scratch prefix
# must hold both programs, a manual page for each that renders cleanly, a
# valid desktop entry and the icon it names.
# shellcheck source=tests/convert/lib.sh
source "$(dirname "$0")/lib.sh"
need cmake groff desktop-file-validate

prefix=$work_dir/prefix
cmake --install "$BUILD_DIR" --prefix "$prefix" >install.log || {
  cat install.log >&2
  fail "cmake --install failed"
}

for program in quarnel quarnel-convert; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed"
  page=$prefix/share/man/man1/$program.1
  [[ -f $page ]] || fail "no manual page for $program"
  LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>groff.log || fail "groff failed on $page"
  [[ ! -s groff.log ]] || { cat groff.log >&2; fail "groff warns about $page"; }
done
"$prefix/bin/quarnel-convert" --version >/dev/null || fail "the installed converter does not run"

entry=$prefix/share/applications/quarnel.desktop
[[ -f $entry ]] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx 'Exec=quarnel' "$entry" || fail "the desktop entry does not start quarnel"
grep -qx 'Icon=quarnel' "$entry" || fail "the desktop entry does not name the icon"

# The PNG header's width and height, as "WIDTHxHEIGHT".
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'
}
for size in 64 256; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/quarnel.png
  [[ -f $icon ]] || fail "no ${size}x$size icon"
  got=$(png_size "$icon")
  [[ $got == "${size}x$size" ]] || fail "the ${size}x$size icon is $got"
done
echo "PASS: the install holds the programs, manual pages, desktop entry and icons"
