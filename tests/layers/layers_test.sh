#!/usr/bin/env bash
# The layers as a check on every `#include "..."` under a source tree (src/
# unless given another): an edge that runs upward, or across into the
# converter, or into a PC from outside it, fails with the file, the line and
# what the including file may use.
#
# Each layer may include its own files and those of the layers below it that
# it builds on:
#   base     nothing of ours
#   pc       base
#   charset  base
#   screen   pc, charset (and base)
#   dialogs  pc, screen (and base, charset)
#   files    base, charset: no PC, no drawing, no dialogs
#   shell    everything above, but not the converter
#   convert  base, charset, files
# A PC is the files of one folder under pc/ (pc/sdl/...), or, while they lie
# flat in pc/, the files named after it (pc/pc_sdl_window.cpp is the SDL PC's).
# A PC's files are included only by its own files and by its program's main:
# the editor's (shell/main.cpp) for SDL, the page's (shell/web_main.cpp) for
# the web. The headless PC's main lies outside src/ (data/icons). The page's
# main may also use the converter.
set -euo pipefail

root=$(realpath "${1:-$(dirname "${BASH_SOURCE[0]}")/../../src}")
[[ -d $root ]] || {
  echo "FAIL: no source tree at $root" >&2
  exit 1
}

declare -A kMayInclude=(
  [base]="base"
  [pc]="base pc"
  [charset]="base charset"
  [screen]="base pc charset screen"
  [dialogs]="base pc charset screen dialogs"
  [files]="base charset files"
  [shell]="base pc charset screen dialogs files shell"
  [convert]="base charset files convert"
)
declare -A kPcMain=([sdl]="shell/main.cpp" [web]="shell/web_main.cpp")
# Beyond its layer's rule, for the page as an app.
declare -A kAlsoMayInclude=([shell/web_main.cpp]="convert")

# Bash alone from here on, without a process for each include: the planted
# check runs this many times over.

# The PC a file (a path under the root) belongs to, in `pc`; empty for the
# rest of pc/ (pc.h, the key codes, the tables every PC shares).
pc_of() {
  local path=$1
  pc=
  [[ $path == pc/* ]] || return 0
  if [[ $path =~ ^pc/([^/]+)/ ]]; then
    pc=${BASH_REMATCH[1]}
  elif [[ $path =~ ^pc/pc_([a-z0-9]+)[_.] ]]; then
    pc=${BASH_REMATCH[1]}
  fi
}

# `path` with its "." and ".." parts resolved, in `normal`.
normalize() {
  local part
  local -a parts=()
  local IFS=/
  for part in $1; do
    case $part in
      '' | .) ;;
      ..) ((${#parts[@]} == 0)) || unset 'parts[-1]' ;;
      *) parts+=("$part") ;;
    esac
  done
  normal="/${parts[*]}"
}

# Why `from` may not include `to` (both paths under the root), in `why`;
# empty when it may.
refusal() {
  local from=$1 to=$2
  local fromLayer=${from%%/*} toLayer=${to%%/*}
  local fromPc toPc allowed
  pc_of "$from"
  fromPc=$pc
  pc_of "$to"
  toPc=$pc
  why=
  if [[ $to != */* || -z $toLayer || -z ${kMayInclude[$toLayer]+set} ]]; then
    why="$to is in no layer"
  elif [[ $from != */* || -z ${kMayInclude[$fromLayer]+set} ]]; then
    why="$from is in no layer"
  elif [[ -n $toPc && $toPc != "$fromPc" && ${kPcMain[$toPc]:-} != "$from" ]]; then
    why="the $toPc PC is included only by its own files${kPcMain[$toPc]:+ and ${kPcMain[$toPc]}}"
  else
    allowed="${kMayInclude[$fromLayer]} ${kAlsoMayInclude[$from]:-}"
    [[ " $allowed " == *" $toLayer "* ]] || why="$fromLayer may include only ${kMayInclude[$fromLayer]}"
  fi
}

faults=0
edges=0
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
# file:line:text of every include, one grep over the whole tree.
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  [[ $text =~ $pattern ]] || continue
  name=${BASH_REMATCH[1]}
  from=${file#"$root"/}
  # A quoted name is looked up beside the including file first, then on the
  # include path (the root).
  normalize "${file%/*}/$name"
  [[ -e $normal ]] || normalize "$root/$name"
  edges=$((edges + 1))
  if [[ $normal != "$root"/* ]]; then
    why="it reaches outside the source tree"
  else
    refusal "$from" "${normal#"$root"/}"
  fi
  if [[ -n $why ]]; then
    echo "FAIL: $from:$line includes \"$name\": $why" >&2
    faults=$((faults + 1))
  fi
done < <(grep -rnE "$pattern" "$root" | sort -t: -k1,1 -k2,2n)

# Nothing read would pass anything.
((edges > 0)) || {
  echo "FAIL: no #include \"...\" found under $root" >&2
  exit 1
}
((faults == 0)) || exit 1
echo "PASS: $edges includes under $root, none running upward or into another's PC"
