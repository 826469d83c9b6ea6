#!/usr/bin/env bash
# The package on a fresh Debian 12, as a user would get it: in a minimal
# (minbase) root made with debootstrap, `apt-get install ./quarnel_*.deb`
# takes the dependencies from Debian. Then the converter tells the version
# of project(), and so does the editor without a display; man finds both
# pages, the desktop entry, its icons and the metainfo are in place, and the
# editor from the root starts under Xvfb and ends on Esc with its two lines.
# With the desktop's MIME tools installed as a desktop has them (xdg-utils,
# shared-mime-info, desktop-file-utils, and libfile-mimeinfo-perl, which
# xdg-mime asks without a desktop environment), the package's triggers make
# a .QNL known: xdg-mime gives its type and Quarnel's entry as its default,
# and xdg-open opens it in the editor, the file's set on the screen (the
# stored frame), its name in the title and the icon on the window. Last,
# `apt-get remove --purge quarnel` leaves none of the files `dpkg -L
# quarnel` listed.
#
# Usage: fresh_install_test.sh DEB CAPTURE EXPECTED_FRAMES
#                               (make test-package runs it; the two are the
#                               window tests' helpers from the build)
#   QUARNEL_PACKAGE_ROOT=DIR    start from a copy of this prepared minbase
#                               root of Debian 12 (never changed) instead of
#                               running debootstrap
#   QUARNEL_PACKAGE_MIRROR=URL  the mirror debootstrap takes Debian from
#                               (default: the host's own)
#
# Needs root. Where no root can be made (not root, no debootstrap, no
# mirror, no mounts) it says why and exits 77, a skip; CI counts a skip as a
# failure.
set -euo pipefail

readonly EXIT_SKIP=77
readonly APP_ID=io.github.quarnel.Quarnel

if (($# != 3)); then
  echo "usage: $0 DEB CAPTURE EXPECTED_FRAMES" >&2
  exit 2
fi
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
[[ -f $deb ]] || { echo "FAIL: no package $deb" >&2; exit 1; }

skip() {
  echo "SKIP: $* (the package test needs a Debian 12 root of its own)" >&2
  exit "$EXIT_SKIP"
}
[[ $(id -u) -eq 0 ]] || skip "not root, so no chroot can be made"
prepared=${QUARNEL_PACKAGE_ROOT:-}
if [[ -n $prepared ]]; then
  [[ -x $prepared/usr/bin/apt-get ]] || { echo "FAIL: QUARNEL_PACKAGE_ROOT=$prepared holds no Debian root" >&2; exit 1; }
else
  command -v debootstrap >/dev/null || skip "debootstrap is not installed"
fi

# The window test's helpers: a private X server on the host, the editor
# started in it and typed to. The editor is the root's own, through chroot.
set -- /usr/sbin/chroot "$source_dir/tests/data" "" "$2" "$3"
# shellcheck source=tests/window/lib.sh
source "$source_dir/tests/window/lib.sh"
# shellcheck source=tests/window/start_and_quit.sh
source "$source_dir/tests/window/start_and_quit.sh"
need_frame_tools "$@"
command -v xprop >/dev/null || fail "xprop is not installed (package x11-utils, see scripts/install-deps)"

version=$(sed -n 's/^project(quarnel VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[[ -n $version ]] || fail "no version in CMakeLists.txt's project()"

root=""
mounted=()
release_root() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
  [[ -n $root && -d $root ]] || return 0
  # A tree with the host's /dev still mounted in it is never removed.
  if findmnt -rno TARGET | grep -q "^$root/"; then
    echo "fresh_install_test: $root is left behind: something is still mounted in it" >&2
  else
    rm -rf --one-file-system "$root"
  fi
}
# The editor and the X server go first: the editor runs inside the root.
trap 'cleanup; release_root' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.0f", b - a }'; }
started=$(now)

root=$(mktemp -d "${TMPDIR:-/var/tmp}/quarnel-fresh-debian.XXXXXX")
chmod 755 "$root"
if [[ -n $prepared ]]; then
  echo "fresh_install_test: copying the prepared root $prepared"
  cp -a "$prepared/." "$root/"
else
  mirror=${QUARNEL_PACKAGE_MIRROR:-}
  if [[ -z $mirror ]]; then
    mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  fi
  mirror=${mirror:-http://deb.debian.org/debian}
  echo "fresh_install_test: making a minbase Debian 12 root with debootstrap from $mirror"
  if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work_dir/debootstrap.log" 2>&1; then
    tail -n 5 "$work_dir/debootstrap.log" >&2
    skip "debootstrap could not make a Debian 12 root from $mirror"
  fi
fi
root_made=$(elapsed "$started")

# The X server first: it makes /tmp/.X11-unix, which the root shares.
start_xvfb
for m in proc sys dev dev/pts dev/shm; do
  mount --bind "/$m" "$root/$m" 2>/dev/null || skip "cannot bind-mount /$m into the root"
  mounted+=("$root/$m")
done
# The host's X server is reached through its socket, as any client would.
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" || skip "cannot bind-mount /tmp/.X11-unix into the root"
mounted+=("$root/tmp/.X11-unix")
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No service that a package would start may run inside the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
# What dpkg says of a package in the root ("install ok installed"), or
# nothing for one it does not know.
package_status() {
  # shellcheck disable=SC2016  # ${Status} is dpkg-query's, not the shell's
  in_root dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null || true
}
# apt's own download user must be able to read the package.
install -m 644 "$deb" "$root/tmp/"
deb_name=$(basename "$deb")

install_started=$(now)
in_root apt-get update -q >"$work_dir/apt.log" 2>&1 || { cat "$work_dir/apt.log" >&2; fail "apt-get update failed in the root"; }
# man and the MIME tools are not in a minbase root; a desktop system has them.
readonly DESKTOP_TOOLS="man-db xdg-utils shared-mime-info desktop-file-utils libfile-mimeinfo-perl"
# shellcheck disable=SC2086  # the list is words
in_root apt-get install -y -q --no-install-recommends $DESKTOP_TOOLS >>"$work_dir/apt.log" 2>&1 ||
  { cat "$work_dir/apt.log" >&2; fail "could not install $DESKTOP_TOOLS in the root"; }
if ! in_root sh -c "cd /tmp && apt-get install -y -q ./$deb_name" >"$work_dir/install.log" 2>&1; then
  cat "$work_dir/install.log" >&2
  fail "apt-get install ./$deb_name failed"
fi
installed=$(elapsed "$install_started")
# The libraries came from Debian with it.
for package in libsdl2-2.0-0 libpng16-16; do
  [[ $(package_status "$package") == "install ok installed" ]] ||
    { cat "$work_dir/install.log" >&2; fail "installing the package did not bring $package"; }
done
echo "fresh_install_test: installed with $(grep -c '^Setting up ' "$work_dir/install.log") packages set up"

got=$(in_root quarnel-convert --version) || fail "quarnel-convert --version failed in the root"
[[ $got == "quarnel-convert (Quarnel) $version" ]] || fail "quarnel-convert --version says '$got', not version $version"
# in_root gives no DISPLAY: --version needs none.
got=$(in_root quarnel --version) || fail "quarnel --version failed in the root without a display"
[[ $got == "quarnel (Quarnel) $version" ]] || fail "quarnel --version says '$got', not version $version"

for page in quarnel quarnel-convert; do
  where=$(in_root man -w "$page") || fail "man -w $page finds no page"
  [[ $where == /usr/share/man/man1/$page.1.gz ]] || fail "man -w $page finds $where"
done

for file in "usr/share/applications/$APP_ID.desktop" "usr/share/metainfo/$APP_ID.metainfo.xml" \
  "usr/share/icons/hicolor/64x64/apps/$APP_ID.png" "usr/share/icons/hicolor/256x256/apps/$APP_ID.png"; do
  [[ -f $root/$file ]] || fail "the package did not install /$file"
done
desktop-file-validate "$root/usr/share/applications/$APP_ID.desktop" || fail "the installed desktop entry is not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/$APP_ID.metainfo.xml" >"$work_dir/appstream.log" 2>&1 ||
  { cat "$work_dir/appstream.log" >&2; fail "the installed metainfo does not validate"; }

# The editor as the desktop entry starts it: on the PATH, in the user's
# home, with a display and nothing else.
editor_args=("$root" /usr/bin/env -i "DISPLAY=$DISPLAY" HOME=/root PATH=/usr/bin:/bin quarnel)
start_and_quit_on_esc

# A .QNL as the desktop sees it once the package's triggers have run: its
# type by its ending and, renamed, by its header; Quarnel's entry opens it.
mkdir -p "$root/root/sets"
"$EXPECTED_FRAMES" --start-file start_file "$root/root/sets/FONT.QNL" || fail "no set file to open"
cp "$root/root/sets/FONT.QNL" "$root/root/sets/renamed.bin"
for file in FONT.QNL renamed.bin; do
  got=$(in_root xdg-mime query filetype "/root/sets/$file") || fail "xdg-mime query filetype $file failed"
  [[ $got == application/x-quarnel-set ]] || fail "xdg-mime gives $file the type '$got'"
done
got=$(in_root xdg-mime query default application/x-quarnel-set) || fail "xdg-mime query default failed"
[[ $got == "$APP_ID.desktop" ]] || fail "xdg-mime gives '$got' as the set file's application"

# xdg-open FILE, as a file manager opens it: xdg-open runs the entry's Exec,
# whose window is the editor's (not xdg-open's own pid, so found by title).
editor_args=("$root" /usr/bin/env -i "DISPLAY=$DISPLAY" HOME=/root PATH=/usr/bin:/bin
  xdg-open /root/sets/FONT.QNL)
(cd "$editor_home" 2>/dev/null || cd /; exec "$QUARNEL_BIN" "${editor_args[@]}" >"$work_dir/stdout" \
  2>"$editor_stderr" </dev/null) &
editor_pid=$!
editor_window=""
editor_status=""
deadline=$(deadline_in "$STARTUP_TIMEOUT_S")
while [[ -z $editor_window ]]; do
  editor_running || { wait_for_exit 1; fail "xdg-open ended (code $editor_status) before a window showed"; }
  before "$(now_s)" "$deadline" || fail "no window titled FONT.QNL - Quarnel within ${STARTUP_TIMEOUT_S}s"
  editor_window=$(timeout 1 xdotool search --sync --onlyvisible --name '^FONT\.QNL - Quarnel$' |
    head -n 1) || true
done
play_scenario start_file
expect_frame start_file
icon=$(xprop -id "$editor_window" -f _NET_WM_ICON 32c '=$0+' _NET_WM_ICON)
[[ $icon == "_NET_WM_ICON(CARDINAL)=64, 64, "* ]] || fail "the window has no 64x64 icon: ${icon:0:80}"
send_keys Escape
wait_for_exit 5
expect_goodbye

# Everything the package put down, then the purge.
in_root dpkg -L quarnel >"$work_dir/listed" || fail "dpkg -L quarnel failed"
files=() dirs=()
while IFS= read -r path; do
  [[ -n $path && $path != /. ]] || continue
  if [[ -d $root$path && ! -L $root$path ]]; then dirs+=("$path"); else files+=("$path"); fi
done <"$work_dir/listed"
((${#files[@]} > 10)) || fail "dpkg -L quarnel lists only ${#files[@]} files"
in_root apt-get remove --purge -y -q quarnel >"$work_dir/purge.log" 2>&1 ||
  { cat "$work_dir/purge.log" >&2; fail "apt-get remove --purge quarnel failed"; }
status=$(package_status quarnel)
[[ -z $status ]] || fail "dpkg still knows quarnel after the purge: $status"
left=()
for path in "${files[@]}"; do
  [[ ! -e $root$path && ! -L $root$path ]] || left+=("$path")
done
# A directory may stay only where another package owns it too.
for path in "${dirs[@]}"; do
  [[ -d $root$path ]] || continue
  in_root dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path/")
done
((${#left[@]} == 0)) || fail "the purge left ${left[*]}"

echo "fresh_install_test: root made in ${root_made}s, apt-get update and install in ${installed}s, all in $(elapsed "$started")s"
echo "PASS: the package installs on a fresh Debian 12 with its dependencies, runs, and purges clean"
