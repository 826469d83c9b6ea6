#!/usr/bin/env bash
# `make install` without root: the build installed under a scratch prefix
# must hold both programs, a compressed manual page for each that carries the
# version and renders cleanly, a valid desktop entry that opens set files,
# the set file's type (known by its ending and by its header), the icons the
# entry names and valid AppStream metadata, all under the one AppStream id.
# Taken before lib.sh moves to its scratch directory.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/convert/lib.sh
source "$(dirname "$0")/lib.sh"
need cmake groff desktop-file-validate appstreamcli update-mime-database gio

readonly APP_ID=io.github.quarnel.Quarnel
# The version as project() sets it, read from the source.
version=$(sed -n 's/^project(quarnel VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[[ -n $version ]] || fail "no version in CMakeLists.txt's project()"

prefix=$work_dir/prefix
cmake --install "$BUILD_DIR" --prefix "$prefix" >install.log || {
  cat install.log >&2
  fail "cmake --install failed"
}

for program in quarnel quarnel-convert; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed"
  page=$prefix/share/man/man1/$program.1.gz
  [[ -f $page ]] || fail "no compressed manual page for $program"
  zcat "$page" >page.1 || fail "$page is not gzip data"
  grep -q "^\.TH .* \"Quarnel $version\" " page.1 || fail "the manual page of $program does not say Quarnel $version"
  grep -q '@[A-Z_]*@' page.1 && fail "the manual page of $program has a placeholder left"
  LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 page.1 2>groff.log || fail "groff failed on $page"
  [[ ! -s groff.log ]] || { cat groff.log >&2; fail "groff warns about $page"; }
done
[[ $("$prefix/bin/quarnel-convert" --version) == "quarnel-convert (Quarnel) $version" ]] ||
  fail "the installed converter does not say version $version"

entry=$prefix/share/applications/$APP_ID.desktop
[[ -f $entry ]] || fail "no desktop entry $APP_ID.desktop"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx 'Exec=quarnel %f' "$entry" || fail "the desktop entry does not start quarnel with the file"
grep -qx 'MimeType=application/x-quarnel-set;' "$entry" || fail "the desktop entry does not open set files"
grep -qx "Icon=$APP_ID" "$entry" || fail "the desktop entry does not name the icon $APP_ID"
# SDL names the window's class after the program: the desktop ties the
# running window to the entry through it.
grep -qx 'StartupWMClass=quarnel' "$entry" || fail "the desktop entry does not name the window's class"

# The PNG header's width and height, as "WIDTHxHEIGHT".
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'
}
for size in 16 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/$APP_ID.png
  [[ -f $icon ]] || fail "no ${size}x$size icon"
  got=$(png_size "$icon")
  [[ $got == "${size}x$size" ]] || fail "the ${size}x$size icon is $got"
done
svg=$prefix/share/icons/hicolor/scalable/apps/$APP_ID.svg
[[ -f $svg ]] || fail "no scalable icon"
grep -q '<svg ' "$svg" || fail "the scalable icon is no SVG"

metainfo=$prefix/share/metainfo/$APP_ID.metainfo.xml
[[ -f $metainfo ]] || fail "no AppStream metadata $APP_ID.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >appstream.log 2>&1 || {
  cat appstream.log >&2
  fail "appstreamcli does not validate the metadata"
}
# Clean means no finding at all, not even an informational one.
if grep -q '^[EWI]:' appstream.log; then
  cat appstream.log >&2
  fail "appstreamcli has findings on the metadata"
fi
grep -q "<id>$APP_ID</id>" "$metainfo" || fail "the metadata's id is not $APP_ID"
grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not name the desktop entry"
grep -q "<release version=\"$version\" " "$metainfo" || fail "the metadata's releases lack $version"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metadata names no MIT licence"

grep -q '<mediatype>application/x-quarnel-set</mediatype>' "$metainfo" ||
  fail "the metadata does not say it opens set files"

# The set file's type, as the desktop's trigger builds the database from it.
# A set is known by its ending in any case, and by its header whatever its
# name; the include export stays the assembler text it is.
[[ -f $prefix/share/mime/packages/$APP_ID.xml ]] || fail "no mime/packages/$APP_ID.xml"
XDG_DATA_DIRS=$prefix/share:/usr/share update-mime-database "$prefix/share/mime" >mime.log 2>&1 || { cat mime.log >&2; fail "update-mime-database refused the type"; }
[[ ! -s mime.log ]] || { cat mime.log >&2; fail "update-mime-database warns about the type"; }
set_bytes() { printf 'Game Boy 8x8 character set image file.\r\n\032\000'; head -c 4096 /dev/zero; }
set_bytes >FONT.QNL
set_bytes >font.qnl
set_bytes >renamed.bin
printf 'plain text\n' >text.qnl
printf 'charset:\n\tDB $00\n' >FONT.INC
content_type() {
  XDG_DATA_DIRS=$prefix/share:/usr/share gio info -a standard::content-type "$1" |
    sed -n 's/^ *standard::content-type: //p'
}
for file in FONT.QNL font.qnl renamed.bin text.qnl; do
  got=$(content_type "$file")
  [[ $got == application/x-quarnel-set ]] || fail "$file is $got, not application/x-quarnel-set"
done
got=$(content_type FONT.INC)
[[ $got != application/x-quarnel-set ]] || fail "the include export is taken for a set file"

# The package's own files stay out of a plain install.
[[ ! -e $prefix/share/doc/quarnel && ! -e $prefix/share/lintian ]] ||
  fail "make install put the Debian package's files under the prefix"
echo "PASS: the install holds the programs, manual pages, desktop entry, file type, icons and metainfo"
