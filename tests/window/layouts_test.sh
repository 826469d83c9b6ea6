#!/usr/bin/env bash
# German, French and British keyboards: with the X server's layout set before
# the editor starts, the keys a user of each presses, by keycode, type every
# character of a file name with : ~ \ + - in the save box (the backslash a
# path separator), and the colour and swap keys follow the characters typed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_frame_tools "$@"
PRESS_KEYCODES=$6
[[ -x $PRESS_KEYCODES ]] || fail "press_keycodes helper not found: '$PRESS_KEYCODES'"
for tool in setxkbmap xkbcomp od; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps)"
done

# Keycodes of the X server's evdev keymap.
readonly kAltGr=108 kShift=50 kEnter=36
readonly kC=54 kS=39 kU=30 kB=56

# Per layout: the key whose symbols show that the layout took effect, what it
# holds there, then the chords for "4", "-", and the name "c:sub\~a+-".
declare -A probe_key probe_syms four minus name
probe_key[de]=AD06 probe_syms[de]="z, +Z"  # QWERTZ
four[de]=13 minus[de]=61
name[de]="$kC $kShift+60 $kS $kU $kB $kAltGr+20 $kAltGr+35 38 35 61"
probe_key[fr]=AD01 probe_syms[fr]="a, +A"  # AZERTY
four[fr]=$kShift+13 minus[fr]=15
name[fr]="$kC 60 $kS $kU $kB $kAltGr+17 $kAltGr+11 24 $kShift+21 15"
probe_key[gb]=BKSL probe_syms[gb]="numbersign, +asciitilde"
four[gb]=13 minus[gb]=20
name[gb]="$kC $kShift+47 $kS $kU $kB 94 $kShift+51 38 $kShift+21 20"

header=$(printf 'Game Boy 8x8 character set image file.\r\n\032' | od -An -tx1 | tr -d ' \n')00

for layout in de fr gb; do
  start_xvfb
  setxkbmap -layout "$layout" || fail "setxkbmap could not set the $layout layout"
  setxkbmap -query | grep -Eq "^layout: +$layout\$" || fail "the layout did not become $layout"
  # A fresh Xvfb can keep the US keymap whatever the query says (one that
  # resets when its last client leaves drops the new map at once): look at
  # what a key holds.
  xkbcomp -xkb "$DISPLAY" - 2>/dev/null | grep -A3 "key <${probe_key[$layout]}>" |
    grep -F 'symbols[Group1]' | grep -Eq "\[ *${probe_syms[$layout]}" ||
    fail "the $layout keymap is not in effect"

  mkdir -p "$work_dir/home/sub"
  start_editor
  settle_started 10 "$work_dir/started.ppm"
  # Color 4 on the first dot, the swap, then S and the name before ".QNL".
  # shellcheck disable=SC2086  # the chords are separate words
  "$PRESS_KEYCODES" ${four[$layout]} ${minus[$layout]} $kS
  await_change 10 "$work_dir/started.ppm" "$work_dir/save_box.ppm"
  # shellcheck disable=SC2086
  "$PRESS_KEYCODES" ${name[$layout]} $kEnter
  saved=$work_dir/home/sub/~a+-.QNL
  deadline=$(deadline_in 10)
  while [[ ! -f $saved ]]; do
    before "$(now_s)" "$deadline" || fail "$layout: no file sub/~a+-.QNL: $(ls -R "$work_dir/home")"
    sleep 0.05
  done
  sleep 0.2
  (($(stat -c %s "$saved") == 4138)) || fail "$layout: the saved file is not 4138 bytes"
  [[ $(od -An -tx1 -N42 "$saved" | tr -d ' \n') == "$header" ]] || fail "$layout: not a set file"
  # The dot went to character 0; after the swap that is character 128: both
  # planes of its first row have the leftmost bit (Color 4 is colour 3).
  row=$(od -An -tu1 -j $((42 + 128 * 16)) -N2 "$saved")
  read -r low high <<<"$row"
  ((low & 128 && high & 128)) || fail "$layout: Color 4 and the swap did not reach the set ($row)"

  send_keys Escape
  wait_for_exit 5
  editor_pid=""
  kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  rm -rf "$work_dir/home"
  echo "PASS: $layout: c:sub\\~a+- typed and saved, Color 4 and the swap by their characters"
done
