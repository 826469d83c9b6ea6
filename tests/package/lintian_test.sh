#!/usr/bin/env bash
# The Debian package as `make deb` makes it, built afresh from the source by
# packaging/build-deb (dpkg-buildpackage and debian/rules) into a scratch
# directory: lintian --pedantic --info shows no tag on it or on its -dbgsym
# but the one override debian/ keeps, with its reason; the package holds
# exactly the programs' files and what Debian asks beside them, with its
# control fields and changelog as Debian reads them, and binaries built with
# Debian's hardening and stripped of their symbols and .comment.
#
# Usage: lintian_test.sh SOURCE_DIR
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 SOURCE_DIR" >&2
  exit 2
fi
source_dir=$(cd "$1" && pwd)

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-package.XXXXXX")
trap 'rm -rf "$work_dir"' EXIT
cd "$work_dir"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# scripts/install-deps installs every tool; a missing one is a fault of the
# set-up, not a reason to pass.
for tool in dpkg-buildpackage dh lintian dpkg-deb dpkg-parsechangelog readelf; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps installs it)"
done

# The version as project() sets it, read from the source, not the build.
version=$(sed -n 's/^project(quarnel VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[[ -n $version ]] || fail "no version in CMakeLists.txt's project()"
arch=$(dpkg --print-architecture)
deb=quarnel_$version-1_$arch.deb
dbgsym=quarnel-dbgsym_$version-1_$arch.deb

"$source_dir/packaging/build-deb" "$work_dir" "$source_dir" >build.log 2>&1 || {
  cat build.log >&2
  fail "packaging/build-deb failed"
}
[[ -f $deb && -f $dbgsym ]] || { ls >&2; fail "the build did not make $deb and $dbgsym"; }

# Every tag counts, down to pedantic and informational ones: each is fixed
# or overridden with its reason. (N: lines are lintian's notes, not tags.)
for package in "$deb" "$dbgsym"; do
  lintian --pedantic --info --show-overrides "$package" >lintian.log 2>&1 || {
    cat lintian.log >&2
    fail "lintian fails on $package"
  }
  grep -E '^[A-Z]: ' lintian.log | grep -v '^N: ' >tags || true
  expected=""
  [[ $package != "$deb" ]] ||
    expected="O: quarnel: initial-upload-closes-no-bugs [usr/share/doc/quarnel/changelog.Debian.gz:1]"
  [[ $(cat tags) == "$expected" ]] || {
    cat lintian.log >&2
    fail "lintian shows tags on $package besides the one override"
  }
done

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == quarnel ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version-1" ]] || fail "Version is '$(field Version)', not $version-1"
[[ $(field Section) == graphics ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) =~ ^The\ Quarnel\ developers\ \<[^@\ ]+@[^@\ ]+\>$ ]] ||
  fail "Maintainer is '$(field Maintainer)', not the Quarnel developers with an address"
description=$(field Description)
(($(wc -l <<<"$description") > 2)) || fail "no long description: '$description'"

# The libraries the binaries load, found by dpkg-shlibdeps; none of the
# packages or tools that only the build needs.
depends=$(field Depends)
for package in libc6 libpng16-16 libsdl2-2.0-0 libstdc++6; do
  [[ ,$depends, =~ [,\ ]"$package"[,\ ] ]] || fail "Depends lacks $package: $depends"
done
if [[ $depends =~ -dev|cmake|g\+\+|gcc|pkg-config|make ]]; then
  fail "Depends names a build tool: $depends"
fi

# Exactly these files: a new install rule that ships something else shows.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >files
sort >expected_files <<'LIST'
usr/bin/quarnel
usr/bin/quarnel-convert
usr/share/applications/io.github.quarnel.Quarnel.desktop
usr/share/doc/quarnel/changelog.Debian.gz
usr/share/doc/quarnel/changelog.gz
usr/share/doc/quarnel/copyright
usr/share/icons/hicolor/128x128/apps/io.github.quarnel.Quarnel.png
usr/share/icons/hicolor/16x16/apps/io.github.quarnel.Quarnel.png
usr/share/icons/hicolor/24x24/apps/io.github.quarnel.Quarnel.png
usr/share/icons/hicolor/256x256/apps/io.github.quarnel.Quarnel.png
usr/share/icons/hicolor/32x32/apps/io.github.quarnel.Quarnel.png
usr/share/icons/hicolor/48x48/apps/io.github.quarnel.Quarnel.png
usr/share/icons/hicolor/64x64/apps/io.github.quarnel.Quarnel.png
usr/share/icons/hicolor/scalable/apps/io.github.quarnel.Quarnel.svg
usr/share/lintian/overrides/quarnel
usr/share/man/man1/quarnel-convert.1.gz
usr/share/man/man1/quarnel.1.gz
usr/share/metainfo/io.github.quarnel.Quarnel.metainfo.xml
usr/share/mime/packages/io.github.quarnel.Quarnel.xml
LIST
diff -u expected_files files >&2 || fail "the package does not hold the expected files"

mkdir root
dpkg-deb -x "$deb" root

# gzip -9n: no name or time stamp in the header (flags 0, time 0) and the
# mark of the best compression (extra flags 2).
for gz in root/usr/share/man/man1/*.gz root/usr/share/doc/quarnel/*.gz; do
  header=$(od -An -tu1 -j3 -N6 "$gz" | tr -s ' ')
  [[ $header == " 0 0 0 0 0 2" ]] || fail "${gz#root/} is not compressed with gzip -9n (header:$header)"
done
zcat root/usr/share/man/man1/quarnel.1.gz | grep -q "\"Quarnel $version\"" ||
  fail "the manual page does not carry version $version"

# The changelog as Debian's own parser reads it.
zcat root/usr/share/doc/quarnel/changelog.Debian.gz >changelog.Debian
got=$(dpkg-parsechangelog -l changelog.Debian -S Version) || fail "dpkg-parsechangelog cannot read changelog.Debian"
[[ $got == "$version-1" ]] || fail "changelog.Debian's newest version is $got, not $version-1"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  root/usr/share/doc/quarnel/copyright || fail "the copyright file is not in Debian's format"
grep -q '^License: Expat$' root/usr/share/doc/quarnel/copyright || fail "the copyright file names no Expat licence"
# The licence text itself, word for word from LICENSE.
sed -n 's/^ //; s/^\.$//; /^License: Expat$/,$p' root/usr/share/doc/quarnel/copyright | tail -n +2 >licence_text
tail -n +5 "$source_dir/LICENSE" | diff -u - licence_text >&2 || fail "the copyright file's licence is not LICENSE's"

# Debian's build flags with all hardening: a position-independent binary,
# bound at once, with the stack protector and the fortified functions;
# stripped by dh_strip, .comment included, its symbols in the -dbgsym.
for binary in quarnel quarnel-convert; do
  elf=root/usr/bin/$binary
  sections=$(readelf -SW "$elf")
  for section in .symtab .comment; do
    grep -qF " $section " <<<"$sections" && fail "usr/bin/$binary keeps $section"
  done
  readelf -hW "$elf" | grep -q 'Type: *DYN' || fail "usr/bin/$binary is not position-independent"
  readelf -dW "$elf" | grep -q 'BIND_NOW' || fail "usr/bin/$binary is not bound at once (-z now)"
  readelf -lW "$elf" | grep -q 'GNU_RELRO' || fail "usr/bin/$binary has no read-only relocations (-z relro)"
  symbols=$(readelf --dyn-syms -W "$elf")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "usr/bin/$binary is built without -fstack-protector-strong"
  grep -qE '__[a-z]+_chk@' <<<"$symbols" || fail "usr/bin/$binary is built without _FORTIFY_SOURCE"
done
dpkg-deb -c "$dbgsym" >dbgsym_files
grep -q '/usr/lib/debug/.build-id/.*\.debug$' dbgsym_files || fail "$dbgsym holds no debug symbols"
echo "PASS: $deb is lintian-clean, hardened and stripped, and holds the programs, pages, entry, file type, icons, metainfo and Debian's files"
