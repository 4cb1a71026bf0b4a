#!/usr/bin/env bash
# The layout of every C and C++ source of the tree, as .clang-format says.
#   scripts/format.sh           lays out every source in place;
#   scripts/format.sh --check   changes nothing, prints each source that is
#                               not laid out with what clang-format would
#                               change, and exits non-zero when there is one.
# The sources are the tree's files with a C or C++ extension, tracked by git
# or new and not ignored (the build folders are ignored), so a file not yet
# added is checked as well; outside a git checkout, every such file below
# the top folder but the build folders. JIX_FORMAT_ROOT names another top
# folder (the check's own test uses one); JIX_JOBS sets the parallel jobs.
set -uo pipefail
root="${JIX_FORMAT_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
jobs="${JIX_JOBS:-$(nproc)}"
check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/setup.sh installs it)" >&2; exit 2; }
cd "$root" || exit 2

sources() {
  if git rev-parse -q --git-dir >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard -- '*.c' '*.h' '*.cc' '*.cpp' '*.hpp' |
      while IFS= read -r -d '' f; do [ -f "$f" ] && printf '%s\0' "$f"; done
  else
    find . -path './build*' -prune -o -type f \( -name '*.c' -o -name '*.h' -o -name '*.cc' -o -name '*.cpp' \
      -o -name '*.hpp' \) -printf '%P\0'
  fi
}

if [ "$check" = 0 ]; then
  sources | xargs -0 -r -P"$jobs" -n 40 clang-format -i
  exit $?
fi
# clang-format names each source it would change, with the lines, on
# standard error; its exit status says whether any was found.
out="$(sources | xargs -0 -r -P"$jobs" -n 40 clang-format --dry-run -Werror 2>&1)"
status=$?
if [ "$status" != 0 ]; then
  [ -n "$out" ] && echo "$out"
  echo "Not laid out as .clang-format says:"
  echo "$out" | sed -n 's/^\([^ :][^:]*\):[0-9]*:[0-9]*: error:.*/  \1/p' | sort -u
  echo "(scripts/format.sh lays out the whole tree in place)."
  exit 1
fi
echo "every C and C++ source is laid out as .clang-format says"
