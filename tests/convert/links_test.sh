#!/usr/bin/env bash
# The converter links none of the editor's loop, dialogs, drawing or PC: the
# linker takes only the object files a program uses, and nothing the
# converter uses may lead there. Each name below stands for one of those
# parts; any of them in the binary, defined or wanted, fails the test.
# Without its helpers the checks below would find nothing and pass.
# shellcheck source=tests/convert/lib.sh
source "$(dirname "$0")/lib.sh" || exit 1
need nm grep

forbidden=(
  RunOneCommand RunEditor StartUp
  AskYesNo AskFileName EditTextField
  DrawText DrawOverview DrawZoomStrip ShowStatus
  ReadKeyByte ReadKey PcFramebuffer SetGraphicsMode GetRomFont SpeakerOn
)

nm -C "$CONVERT" >symbols.txt || fail "nm cannot read $CONVERT"
# A stripped binary would pass without a look at what it links.
grep -Eq '[[:space:]:]ParseSetFile\(' symbols.txt ||
  fail "nm lists no ParseSetFile in $CONVERT, so its names cannot be checked"

found=()
for name in "${forbidden[@]}"; do
  # The name as a whole function name, free or in a namespace.
  if grep -Eq "[[:space:]:]$name\(" symbols.txt; then
    found+=("$name")
    grep -E "[[:space:]:]$name\(" symbols.txt >&2
  fi
done
((${#found[@]} == 0)) || fail "the converter links the editor's ${found[*]}"
echo "PASS: the converter links none of the editor's loop, dialogs, drawing or PC"
