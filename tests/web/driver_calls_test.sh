#!/usr/bin/env bash
# The browser tests' scripts (tests/web/*.mjs, bench/web/*.mjs unless other
# folders are given) checked for the puppeteer calls that Debian 12's Firefox
# ESR 140 refuses. Under the page's strict policy: waitForFunction, and a
# locator's actions, which wait through it, make their predicate in the page
# with `new Function`, and an eval or a `new Function` in a script's own code
# is refused the same way. And page.setViewport sends a command that Firefox
# does not know. Chromium and a newer Firefox take all of these, so on a
# developer's machine such a test passes and only a fresh Debian 12 one shows
# the fault. A line that is a comment is not read.
#   driver_calls_test.sh [FOLDER...]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if (($# == 0)); then
  set -- "$here" "$here/../../bench/web"
fi

# Each refused call: its pattern (grep -E), what to use instead, and the one
# script allowed to make it (lib.mjs, where the Chromium side of the
# replacement does), or "-"; " ~ " between them.
kRefused=(
  '\.waitForFunction[[:space:]]*\( ~ lib.waitFor(page, predicate, options, ...args) in place of waitForFunction ~ -'
  '\.locator[[:space:]]*\( ~ page.click, page.$eval or lib.waitFor in place of a locator ~ -'
  '(^|[^$[:alnum:]_.])eval[[:space:]]*\( ~ a function given to page.evaluate in place of eval ~ -'
  'new[[:space:]]+Function[[:space:]]*\( ~ a function given to page.evaluate in place of new Function ~ -'
  '(^|[^[:alnum:]_])page\.setViewport[[:space:]]*\( ~ lib.setViewport(page, viewport) in place of page.setViewport ~ lib.mjs'
)

files=()
for folder in "$@"; do
  [[ -d $folder ]] || {
    echo "FAIL: no folder $folder" >&2
    exit 1
  }
  while IFS= read -r -d '' file; do files+=("$file"); done \
    < <(find "$folder" -maxdepth 1 -name '*.mjs' -print0 | sort -z)
done
((${#files[@]} > 0)) || {
  echo "FAIL: no .mjs script in $*" >&2
  exit 1
}

faults=0
for refused in "${kRefused[@]}"; do
  pattern=${refused%% ~ *}
  rest=${refused#* ~ }
  instead=${rest%% ~ *}
  allowedIn=${rest#* ~ }
  status=0
  hits=$(grep -HnE "$pattern" "${files[@]}") || status=$?
  ((status <= 1)) || {
    echo "FAIL: grep could not search for $pattern" >&2
    exit 1
  }
  while IFS= read -r hit; do
    [[ -n $hit ]] || continue
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    [[ $text =~ ^[[:space:]]*(//|\*) ]] && continue
    [[ ${file##*/} == "$allowedIn" ]] && continue
    echo "FAIL: $file:$line: refused by Firefox ESR 140; use $instead" >&2
    faults=$((faults + 1))
  done <<<"$hits"
done
((faults == 0)) || exit 1
echo "PASS: ${#files[@]} scripts make no call that Firefox ESR 140 refuses"
