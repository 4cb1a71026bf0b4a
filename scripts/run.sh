#!/usr/bin/env bash
# Installs what is missing, builds what a user runs (not the test programs),
# and starts the jix command line with the
# given arguments (program files to run, options such as -quiet).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
# The build reports on standard error, but for the two lines of a build with
# nothing to do, which would otherwise stand before every session.
build="$( { JIX_TARGET=distribution "$root/scripts/build.sh" 2>&1 >&4 |
  { grep -v -x -E '\[[0-9]+/[0-9]+\] Re-checking globbed directories\.\.\.|ninja: no work to do\.' >&2 || true; }; } 4>&1)"
exec "$build/bin/jix" "$@"
