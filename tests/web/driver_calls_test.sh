#!/usr/bin/env bash
# The browser tests' scripts (tests/web/*.mjs, bench/web/*.mjs unless other
# folders are given) checked for the puppeteer calls that Debian 12's Firefox
# ESR 140 refuses under the page's strict policy: waitForFunction, and a
# locator's actions, which wait through it, make their predicate in the page
# with `new Function`; an eval or a `new Function` in a script's own code is
# refused the same way. Chromium and a newer Firefox let all of these past
# the policy, so on a developer's machine such a test passes and only a fresh
# Debian 12 one shows the fault. lib.waitFor is the wait to use. A line that
# is a comment is not read.
#   driver_calls_test.sh [FOLDER...]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if (($# == 0)); then
  set -- "$here" "$here/../../bench/web"
fi

# Each refused call: its pattern (grep -E), " ~ ", and what to do instead.
kRefused=(
  '\.waitForFunction[[:space:]]*\( ~ lib.waitFor(page, predicate, options, ...args) in place of waitForFunction'
  '\.locator[[:space:]]*\( ~ page.click, page.$eval or lib.waitFor in place of a locator'
  '(^|[^$[:alnum:]_.])eval[[:space:]]*\( ~ a function given to page.evaluate in place of eval'
  'new[[:space:]]+Function[[:space:]]*\( ~ a function given to page.evaluate in place of new Function'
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
  instead=${refused#* ~ }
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
    echo "FAIL: $file:$line: refused by Firefox ESR 140 under the page's policy; use $instead" >&2
    faults=$((faults + 1))
  done <<<"$hits"
done
((faults == 0)) || exit 1
echo "PASS: ${#files[@]} scripts make no call that Firefox ESR 140 refuses under the page's policy"
