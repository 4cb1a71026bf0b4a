#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through CTest.
# Exits non-zero when any test fails. JIX_SANITIZE=1 runs it under the
# sanitizers.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
build="$("$root/scripts/build.sh")"
# Refused allocations are part of what the tests check: let them return null.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}"
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --no-tests=error
