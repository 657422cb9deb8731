#!/usr/bin/env bash
# Checks what the built library exports, imports and contains.
set -euo pipefail
library=$1

fail() {
  echo "$library: $1" >&2
  exit 1
}

exports=$(nm -D --defined-only --format=just-symbols "$library")
[[ $exports == GetZenthra ]] || fail "exports $exports"

# No allocation, lock or exception. Operator delete is named by the deleting destructors alone.
imports=$(nm -D --undefined-only "$library" | awk '$1 == "U" { print $2 }' |
  grep -Ev '^(mem(cpy|move|set|cmp)|__mem(cpy|set)_chk|__stack_chk_fail|_ZdlPvm?)(@|$)' || true)
[[ -z $imports ]] || fail "imports $imports"

# Fused multiply-add would change results, and a host checks for AVX2 and nothing else.
newer=$(objdump -d --no-show-raw-insn "$library" |
  grep -Ecw 'vfn?m(add|sub)\w+|zmm[0-9]+|s[ah][lr]x|rorx|bzhi|andn|bextr|mulx|pext|pdep|lzcnt|movbe' || true)
[[ $newer == 0 ]] || fail "has $newer instructions beyond AVX2"

# Hosts load libzenthra.so, and what they link to is named by the major version.
soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
[[ $soname =~ ^libzenthra\.so\.[0-9]+$ ]] || fail "has the soname '$soname'"
for link in libzenthra.so "$soname"; do
  [[ $(dirname "$library")/$link -ef $library ]] || fail "has no link $link beside it"
done

loaded=$(size "$library" | awk 'NR == 2 { print $4 }')
((loaded <= 4 << 20)) || fail "takes $loaded bytes"

# Loading it leaves the thread's floating-point mode as it was.
checker=$(mktemp)
trap 'rm -f "$checker"' EXIT
"${CXX:-c++}" -O1 "$(dirname "$0")/loading_keeps_fp_mode.cpp" -o "$checker" -ldl
errors=$("$checker" "$library" 2>&1) || fail "$errors"
