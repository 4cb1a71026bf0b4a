#!/usr/bin/env bash
# Configures and builds the tree. JIX_BUILD_DIR picks the build folder
# (default: build); JIX_SANITIZE=1 builds with the address and undefined-
# behaviour sanitizers into build-asan; JIX_BUILD_TYPE sets the CMake build
# type (default: RelWithDebInfo); JIX_WERROR=1 makes warnings errors, as CI
# builds; JIX_JOBS sets the number of parallel compile jobs (default: one per
# processor); JIX_TARGET names what to build (default: everything, the test
# programs and benchmarks too; `distribution` is what a user runs); JIX_TESTS=0
# configures the tree without its test programs and tests. Prints the build
# folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# ccache serves the same objects to another checkout of the tree (a second
# clone, a worktree, CI's fresh clone): paths below the tree are hashed
# relative to it. A caller's own setting stands.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# A compile that misses the cache is not preprocessed a second time for it:
# the compiler's own list of the headers it read keys the entry (depend
# mode).
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"

sanitize="${JIX_SANITIZE:-0}"
if [ "$sanitize" = 1 ]; then
  build="${JIX_BUILD_DIR:-$root/build-asan}"
  flags=(-DJIX_SANITIZE=ON)
else
  build="${JIX_BUILD_DIR:-$root/build}"
  flags=(-DJIX_SANITIZE=OFF)
fi
if [ -n "${JIX_BUILD_TYPE:-}" ]; then
  flags+=("-DCMAKE_BUILD_TYPE=$JIX_BUILD_TYPE")
fi
case "${JIX_TESTS:-}" in
  "") ;;
  0) flags+=(-DJIX_TESTS=OFF) ;;
  *) flags+=(-DJIX_TESTS=ON) ;;
esac
case "${JIX_WERROR:-}" in
  "") ;;
  1) flags+=(-DJIX_WERROR=ON) ;;
  *) flags+=(-DJIX_WERROR=OFF) ;;
esac

# Configure a new folder, and an existing one whose cache holds another value
# for a setting asked for here.
configure=0
[ -f "$build/build.ninja" ] || configure=1
for flag in "${flags[@]}"; do
  setting="${flag#-D}"
  grep -q "^${setting%%=*}:[A-Z]*=${setting#*=}\$" "$build/CMakeCache.txt" 2>/dev/null || configure=1
done
if [ "$configure" = 1 ]; then
  cmake -S "$root" -B "$build" -G Ninja "${flags[@]}" >/dev/null
fi
cmake --build "$build" ${JIX_TARGET:+--target "$JIX_TARGET"} -- -j"${JIX_JOBS:-$(nproc)}" >&2
echo "$build"
