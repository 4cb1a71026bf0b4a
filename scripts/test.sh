#!/usr/bin/env bash
# Installs what is missing, then does what CI does, with warnings as errors:
#   0. checks that every C and C++ source of the tree, tracked or new, is
#      laid out as .clang-format says (scripts/format.sh --check);
#   1. builds the tree, checks that Debian's clang (the fuzz targets'
#      compiler) takes the sources of the core, the front ends and the
#      out-of-process server (its front end alone, with the build's own
#      options), and runs the whole test suite through CTest;
#   2. builds it with -DCMAKE_BUILD_TYPE=Release (built only, not tested:
#      the test programs are left out);
#   3. builds it with the address and undefined-behaviour sanitizers and runs
#      the whole suite again, with leak checking on.
# Every step runs even when an earlier one failed; the exit status is non-zero
# when the layout check, any build or any test failed. The log ends with the tests each suite
# skipped, each with the reason it gave (a test skips only for a reason that
# holds on the machine, such as running as root). The build folders are JIX_BUILD_DIR (default
# build), JIX_RELEASE_BUILD_DIR (build-release) and JIX_ASAN_BUILD_DIR
# (build-asan); JIX_JOBS sets the parallel compile and test jobs.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" || exit 1

export JIX_WERROR=1
jobs="${JIX_JOBS:-$(nproc)}"
# (scripts/build.sh has ccache hash paths relative to the tree, so CI's fresh
# clone takes the objects of an earlier build in another folder.)

failed=()
failed_output=()
skipped_output=()
# The suites run with an empty home folder of their own: the preferences
# and the history of the user who runs them (~/.jix) reach no test.
test_home="$(mktemp -d "${TMPDIR:-/tmp}/jix_test_home.XXXXXX")"
trap 'rm -rf "$test_home"' EXIT
suite() {
  HOME="$test_home" ctest --test-dir "$1" -j"$jobs" --output-on-failure --no-tests=error || {
    failed+=("$2 suite")
    failed_output+=("$(python3 "$root/scripts/failed_tests_output.py" "$1")")
  }
  # The skipped tests, each with the reason it printed, listed at the end.
  local skipped
  skipped="$(python3 "$root/scripts/failed_tests_output.py" --skipped "$1")"
  if [ -n "$skipped" ]; then skipped_output+=("Skipped in the $2 suite:"$'\n'"$skipped"); fi
}

echo "== layout of the tree"
JIX_JOBS="$jobs" "$root/scripts/format.sh" --check || failed+=("layout check")

echo "== normal build and suite"
if build="$(JIX_SANITIZE=0 JIX_BUILD_DIR="${JIX_BUILD_DIR:-$root/build}" "$root/scripts/build.sh")"; then
  python3 "$root/scripts/clang_syntax_check.py" --jobs "$jobs" --under "$root/core" --under "$root/frontends" \
    --under "$root/opserver" "$build" || failed+=("clang syntax check")
  suite "$build" normal
else
  failed+=("normal build")
fi

echo "== release build"
JIX_SANITIZE=0 JIX_BUILD_TYPE=Release JIX_TESTS=0 JIX_BUILD_DIR="${JIX_RELEASE_BUILD_DIR:-$root/build-release}" \
  "$root/scripts/build.sh" >/dev/null || failed+=("release build")

echo "== sanitizer build and suite"
if asan="$(JIX_SANITIZE=1 JIX_BUILD_DIR="${JIX_ASAN_BUILD_DIR:-$root/build-asan}" "$root/scripts/build.sh")"; then
  # Refused allocations are part of what the tests check: let them return
  # null. Leaks are reported, except for the memory the runtime keeps for the
  # life of the process by design (tests/lsan.supp). The leak checker does
  # not record the libraries' dynamic thread-local blocks: its record takes
  # a block that happens to begin 16 bytes into a page for one with an old C
  # library's header, reads a garbage range from it and crashes at exit
  # ("Tracer caught signal 11"; which block that is depends on the order of
  # loading). The static blocks it still scans.
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}" \
    LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" suite "$asan" sanitizer
else
  failed+=("sanitizer build")
fi

for output in "${skipped_output[@]}"; do echo "$output"; done

if ((${#failed[@]})); then
  # The failing tests' last lines once more, at the end of the log.
  for output in "${failed_output[@]}"; do echo "$output"; done
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
