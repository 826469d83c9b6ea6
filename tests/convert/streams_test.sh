#!/usr/bin/env bash
# Inputs and outputs that are not plain files, as a careless user or an
# attacker hands them over: FIFOs without a writer, slow writers, pipes,
# devices, huge files, "-" for the standard streams, a full or closed
# standard output, file names with control characters, a file-size limit
# mid-write, and a memory limit. Each case runs under a time limit, so a hang fails it.
# shellcheck source=tests/convert/lib.sh
source "$(dirname "$0")/lib.sh"
need timeout mkfifo truncate cmp

# Runs the converter with a time limit, keeping its exit code, standard output
# and standard error in $code, out and err.
run() {
  code=0
  timeout 10 "$CONVERT" "$@" >out 2>err || code=$?
  ((code != 124)) || fail "quarnel-convert $* did not end within 10 s"
}

expect() {  # CODE WHAT
  ((code == $1)) || fail "$2: exit code $code, not $1; stderr: $(cat err)"
}

one_line() {  # WHAT TEXT
  (($(wc -l <err) == 1)) || fail "$1: stderr is not one line: $(cat -A err)"
  grep -qF -- "$2" err || fail "$1: stderr does not say '$2': $(cat err)"
}

# AddressSanitizer reserves terabytes of address space, so an address-space
# limit cannot be set on its builds; the memory cases then run without it.
# (grep reads all of nm's output: a grep -q that stops early would fail the
# pipeline through nm's broken pipe.)
asan=false
if nm "$CONVERT" 2>/dev/null | grep __asan_init >/dev/null; then
  asan=true
fi
if $asan; then
  limited() { "$@"; }
else
  limited() { (ulimit -v 60000 && "$@"); }
fi

make_random_set
cp set.qnl original.qnl

# A FIFO that nobody writes to reads as empty, in every input form.
mkfifo fifo
for form in qnl 2bpp png; do
  run --from "$form" fifo never.qnl
  expect 1 "a FIFO without a writer read as $form"
  one_line "a FIFO without a writer read as $form" "fifo: "
done

# A slow writer is waited for, and a set file comes through a FIFO whole. The
# test holds the FIFO open for writing (read-write, which does not wait), so
# the converter finds a writer there when it opens it.
mkfifo slow
exec 3<>slow
timeout 10 "$CONVERT" --from qnl slow slow.2bpp >out 2>err 3>&- &
converter=$!
sleep 1
cat set.qnl >&3
exec 3>&-
code=0
wait "$converter" || code=$?
expect 0 "a set file from a slow writer"
cmp -s slow.2bpp expected.2bpp || fail "a set file from a slow writer lost bytes"

# Standard input and output for "-", in every readable form.
for form in qnl 2bpp png; do
  "$CONVERT" set.qnl "piped.$form" >/dev/null 2>&1 || fail "could not make piped.$form"
  code=0
  timeout 10 "$CONVERT" --from "$form" - --to 2bpp - <"piped.$form" >piped.out 2>err || code=$?
  expect 0 "$form through standard input and output"
  cmp -s piped.out expected.2bpp || fail "$form through a pipe gave other tiles"
done
# The report of a read goes to stderr when the set goes to standard output.
grep -q "read 256 tiles" err || fail "the report of the read is missing from stderr"
cat set.qnl | timeout 10 "$CONVERT" --from qnl - copy.qnl >/dev/null 2>err ||
  fail "a set file through a pipe was refused: $(cat err)"
cmp -s copy.qnl set.qnl || fail "a set file through a pipe changed"

# "-" has no ending, and cannot be the two files of a C source.
run - out.qnl
expect 2 "'-' without --from"
run set.qnl --to c -
expect 2 "'-' as a C output"

# Devices and directories are refused at once.
for device in /dev/zero /dev/urandom; do
  run --from png "$device" dev.qnl
  expect 1 "$device as a PNG"
  one_line "$device as a PNG" "is not a file or a pipe"
done
mkdir folder
run --from qnl folder dir.2bpp
expect 1 "a directory as input"
one_line "a directory as input" "folder: is a directory"

# A huge input is refused after at most its form's largest size plus a byte,
# so a memory limit far below the file's size is never reached.
truncate -s 100M huge.png
truncate -s 100M huge.2bpp
code=0
limited timeout 10 "$CONVERT" huge.png huge.qnl >out 2>err || code=$?
expect 1 "a 100 MB PNG"
one_line "a 100 MB PNG" "is larger than 16 MiB"
code=0
limited timeout 10 "$CONVERT" huge.2bpp huge.qnl >out 2>err || code=$?
expect 1 "100 MB of raw tiles"
one_line "100 MB of raw tiles" "more than 256 tiles (4096 bytes)"
# Bytes after the set in a set file are ignored, as the editor ignores them.
{ cat set.qnl; head -c 1000000 /dev/zero; } >long.qnl
run long.qnl long.2bpp
expect 0 "a set file with bytes after the set"
cmp -s long.2bpp expected.2bpp || fail "the bytes after the set changed the set"

# Memory running out is one line naming the file, and exit code 1.
if ! $asan; then
  code=0
  head -c 1000000 /dev/zero >zeros.png
  cat zeros.png | (ulimit -v 15000 && timeout 10 "$CONVERT" --from png - out.qnl) >out 2>err || code=$?
  expect 1 "out of memory"
  one_line "out of memory" "quarnel-convert: standard input: out of memory"
fi

# A full standard output is a failure, not a success.
code=0
timeout 10 "$CONVERT" --help >/dev/full 2>err || code=$?
expect 1 "--help into a full disk"
one_line "--help into a full disk" "cannot write to standard output"
code=0
timeout 10 "$CONVERT" set.qnl --to 2bpp - >/dev/full 2>err || code=$?
expect 1 "a set into a full standard output"

# A standard output whose reader has gone is a failure to write it too, one
# line and exit code 1, not an end by SIGPIPE without a word: the set written
# to it, --help, and the report after a set written to a file (which stays
# written). The pipe is a FIFO opened at both ends, its reading end then
# closed: nobody can read it again.
"$CONVERT" set.qnl tiles.2bpp >/dev/null 2>&1 || fail "could not make tiles.2bpp"
mkfifo closed
exec {reader}<>closed {writer}>closed
exec {reader}<&-
rm closed
while IFS='|' read -r what said args; do
  read -ra words <<<"$args"
  code=0
  timeout 10 "$CONVERT" "${words[@]}" >&"$writer" 2>err || code=$?
  expect 1 "$what into a closed pipe"
  one_line "$what into a closed pipe" "$said"
done <<'CASES'
a set|quarnel-convert: standard output: cannot be written: Broken pipe|set.qnl --to 2bpp -
--help|quarnel-convert: cannot write to standard output: Broken pipe|--help
the report|quarnel-convert: cannot write to standard output: Broken pipe|tiles.2bpp reported.qnl
CASES
exec {writer}>&-
cmp -s reported.qnl set.qnl || fail "the set written before the report into a closed pipe is not whole"

# Control characters in names are shown escaped: the message stays one line
# and no escape sequence reaches the terminal.
name=$'bad\nname\e[31m\\.qnl'
run "$name" x.2bpp
expect 1 "a name with control characters"
one_line "a name with control characters" 'bad\nname\x1b[31m\\.qnl: cannot be opened'
grep -q $'\e' err && fail "an escape character reached stderr"

# A file-size limit met mid-write ends the run by SIGXFSZ; the temporary goes
# with it and the target stays as it was.
cp original.qnl target.2bpp
code=0
(ulimit -f 2 && exec "$CONVERT" set.qnl --to 2bpp target.2bpp) >out 2>err || code=$?
((code == 128 + 25)) || fail "a write past the file-size limit: exit code $code, not SIGXFSZ"
cmp -s target.2bpp original.qnl || fail "the target changed after SIGXFSZ"
leftovers=$(find . -maxdepth 1 -name 'target.2bpp.*')
[[ -z $leftovers ]] || fail "a temporary was left after SIGXFSZ: $leftovers"

echo "PASS: FIFOs, pipes, standard streams, devices, huge inputs and cut-short writes"
