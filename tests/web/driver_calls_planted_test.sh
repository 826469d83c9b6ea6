#!/usr/bin/env bash
# The check of the browser tests' puppeteer calls against lines planted one
# at a time in a copy of a test script: each call that Firefox ESR 140
# refuses must fail it, naming the planted line, and each call it runs (or a
# comment naming a refused one) must not.
#   driver_calls_planted_test.sh [SCRIPT]    # default tests/web/keys_test.mjs
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
check=$here/driver_calls_test.sh
script=$(realpath "${1:-$here/keys_test.mjs}")

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-driver-calls.XXXXXX")
trap 'rm -rf "$work_dir"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Each case: the verdict, " ~ ", the planted line.
kCases=(
  'refused ~ await page.waitForFunction(() => window.Module, {polling: 5});'
  'refused ~ await page.waitForFunction("window.Module");'
  'refused ~ await page.mainFrame().waitForFunction(n => n > 0, {}, 1);'
  'refused ~ await page.waitForFunction (() => true);'
  'refused ~ await page.locator("#again").click();'
  'refused ~ await page.evaluate(() => eval("1 + 1"));'
  'refused ~ await page.evaluate(() => new Function("return 1")());'
  'refused ~ await page.setViewport({width: 1280, height: 800});'
  'allowed ~ await lib.waitFor(page, () => window.Module, {pollMs: 5});'
  'allowed ~ await lib.setViewport(page, {width: 1280, height: 800});'
  'allowed ~ await page.waitForSelector("#files tr");'
  'allowed ~ await page.$eval("#message", m => m.textContent);'
  'allowed ~ await page.$$eval("#files tr", rows => rows.length);'
  'allowed ~ await page.evaluate(() => document.title);'
  'allowed ~ // page.waitForFunction(() => x) would make its predicate with new Function(...)'
)

# The copy must pass as it is, or no verdict below means anything.
cp "$script" "$work_dir/planted.mjs"
"$check" "$work_dir" >/dev/null 2>&1 || fail "$script fails the check before anything is planted"
# After an empty line, so that a last line without its newline stays whole.
planted=$(($(wc -l <"$script") + 2))
for case in "${kCases[@]}"; do
  verdict=${case%% ~ *}
  line=${case#* ~ }
  cp "$script" "$work_dir/planted.mjs"
  printf '\n  %s\n' "$line" >>"$work_dir/planted.mjs"
  status=0
  out=$("$check" "$work_dir" 2>&1) || status=$?
  case $verdict in
    refused)
      ((status != 0)) || fail "not refused: $line"
      [[ $out == *"planted.mjs:$planted: refused"* ]] || fail "refused without naming line $planted: $line: $out"
      ;;
    allowed)
      ((status == 0)) || fail "refused: $line: $out"
      ;;
  esac
done
echo "PASS: each planted call refused or allowed as Firefox ESR 140 would"
