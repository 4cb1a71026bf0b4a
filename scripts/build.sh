#!/usr/bin/env bash
# Configures (once) and builds the tree. JIX_BUILD_DIR picks the build folder
# (default: build); JIX_SANITIZE=1 builds with the address and undefined-
# behaviour sanitizers into build-asan; JIX_JOBS sets the number of parallel
# compile jobs (default: one per processor).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

sanitize="${JIX_SANITIZE:-0}"
if [ "$sanitize" = 1 ]; then
  build="${JIX_BUILD_DIR:-$root/build-asan}"
  flags=(-DJIX_SANITIZE=ON)
else
  build="${JIX_BUILD_DIR:-$root/build}"
  flags=(-DJIX_SANITIZE=OFF)
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja "${flags[@]}" >/dev/null
fi
cmake --build "$build" -- -j"${JIX_JOBS:-$(nproc)}" >&2
echo "$build"
