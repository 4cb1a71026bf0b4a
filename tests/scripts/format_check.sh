#!/usr/bin/env bash
# The layout check sees every source of the tree: a new file is checked like
# the others, a build folder is not, and a badly laid out file is named and
# fails the check.
#   checkout: in a git checkout, a file that git does not know yet is checked
#             like a tracked one, and an ignored build folder is not; where
#             git is not installed the case is skipped (exit status 77) with
#             its reason.
#   outside:  a tree that is no checkout (unpacked from an archive, or where
#             git is missing) is walked whole but for its build folders.
# usage: format_check.sh checkout|outside SCRIPTS_FORMAT_SH CLANG_FORMAT_FILE
set -u
mode="$1" format="$2" style="$3"
if [ "$mode" = checkout ] && ! command -v git >/dev/null; then
  echo "skipped: git is not installed (the walk outside a checkout is tested apart)"
  exit 77
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_format_check.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# The folder is no checkout, even where the temporary folder lies in one.
export GIT_CEILING_DIRECTORIES="${work%/*}"
mkdir -p core build-asan || exit 1
cp "$style" .clang-format || exit 1
good='int twice(int x) { return 2 * x; }'
bad='int   twice ( int x ){return 2*x;}'
printf '%s\n' "$good" > core/tracked.cpp
printf '%s\n' "$bad" > build-asan/ignored.cpp
if [ "$mode" = checkout ]; then
  git init -q . && echo '/build*/' > .gitignore && git add core/tracked.cpp .clang-format .gitignore || exit 1
fi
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
expect 0 "file laid out, the build folder's file not"
printf '%s\n' "$bad" > core/new.hpp
expect 1 "a new file, badly laid out"
if [ "$mode" = checkout ]; then
  git add core/new.hpp
  expect 1 "the same file once added"
fi
JIX_FORMAT_ROOT="$work" "$format" >/dev/null 2>&1
expect 0 "after scripts/format.sh laid out the tree in place"
if [ "$(cat build-asan/ignored.cpp)" != "$bad" ]; then echo "FAILED: the build folder's file was laid out"; fail=1; fi
if [ "$(cat core/new.hpp)" != "$good" ]; then echo "FAILED: the new file was not laid out: $(cat core/new.hpp)"; fail=1; fi
exit $fail
