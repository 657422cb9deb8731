#!/usr/bin/env bash
# The example makes the right picture, and each of its failures gives one line and no file.
set -euo pipefail
example=$1 truncating_provider=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail() {
  echo "$1" >&2
  exit 1
}

# expect_failure MESSAGE COMMAND...
expect_failure() {
  local errors
  if errors=$("${@:2}" 2>&1 >/dev/null); then fail "succeeded: ${*:2}"; fi
  [[ $errors == *"$1"* && $errors != *$'\n'* ]] || fail "expected one line with '$1', got: $errors"
  [[ -z $(ls -A "$dir") ]] || fail "left behind: $(ls -A "$dir")"
}

with_little_room() (
  trap '' XFSZ
  ulimit -f 8
  "$@"
)

expect_failure "cannot load the library" "$example" "$dir/out.png" "$dir/missing.so"
expect_failure "is damaged" "$example" "$dir/out.png" "$truncating_provider"
expect_failure "cannot write" "$example" "$dir/missing/out.png"
steps=$("$example" "$dir/missing/out.png" 2>/dev/null || true)
[[ -z $steps ]] || fail "did this before it found that it cannot write: $steps"
expect_failure "not a regular file" "$example" "$dir"
expect_failure "cannot write" with_little_room "$example" "$dir/out.png"

# The largest errors lie between colours of equal luma, where nothing steers the chroma.
report=$("$example" "$dir/out.png")
echo "$report"
[[ $report =~ PSNR:\ ([0-9]+)\.[0-9]\ dB,\ largest\ error\ ([0-9]+) ]] || fail "no PSNR"
((BASH_REMATCH[1] >= 48 && BASH_REMATCH[2] <= 70)) || fail "the picture is wrong"
[[ $(head -c 4 "$dir/out.png" | tail -c 3) == PNG ]] || fail "no PNG"
