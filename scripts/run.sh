#!/usr/bin/env bash
# Installs what is missing, builds what a user runs (not the test programs),
# and starts the jix command line with the
# given arguments (program files to run, options such as -quiet).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
build="$(JIX_TARGET=distribution "$root/scripts/build.sh")"
exec "$build/bin/jix" "$@"
