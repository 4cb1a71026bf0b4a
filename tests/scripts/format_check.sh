#!/usr/bin/env bash
# The layout check sees every source of a checkout: a new file that git does
# not know yet is checked like a tracked one, an ignored build folder is not,
# and a badly laid out file is named and fails the check.
# usage: format_check.sh SCRIPTS_FORMAT_SH CLANG_FORMAT_FILE
set -u
format="$1" style="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_format_check.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
git init -q . && cp "$style" .clang-format && echo '/build*/' > .gitignore || exit 1
mkdir -p core build
good='int twice(int x) { return 2 * x; }'
bad='int   twice ( int x ){return 2*x;}'
printf '%s\n' "$good" > core/tracked.cpp
git add core/tracked.cpp .clang-format .gitignore
printf '%s\n' "$bad" > build/ignored.cpp
fail=0
expect() {  # expect STATUS WHAT
  local out status
  out="$(JIX_FORMAT_ROOT="$work" "$format" --check 2>&1)"
  status=$?
  if [ "$1" = 0 ] && [ "$status" != 0 ]; then echo "FAILED: $2: the check refused a laid-out tree:"$'\n'"$out"; fail=1; fi
  if [ "$1" != 0 ] && { [ "$status" = 0 ] || ! grep -q "^  core/new.hpp$" <<<"$out"; }; then
    echo "FAILED: $2: the check did not name core/new.hpp (status $status):"$'\n'"$out"
    fail=1
  fi
}
expect 0 "tracked file laid out, ignored file not"
printf '%s\n' "$bad" > core/new.hpp
expect 1 "a new file not yet added, badly laid out"
git add core/new.hpp
expect 1 "the same file once added"
JIX_FORMAT_ROOT="$work" "$format" >/dev/null 2>&1
expect 0 "after scripts/format.sh laid out the tree in place"
if [ "$(cat build/ignored.cpp)" != "$bad" ]; then echo "FAILED: the build folder's file was laid out"; fail=1; fi
if [ "$(cat core/new.hpp)" != "$good" ]; then echo "FAILED: the new file was not laid out: $(cat core/new.hpp)"; fail=1; fi
exit $fail
