#!/bin/sh
# Builds the C client with the compile command the README gives, word for
# word, in a folder of its own whose build/ is this build folder, then runs
# it from another folder: the client must find the library wherever it is
# started. Usage: readme_c_command.sh README BUILD_DIR CLIENT_SOURCE [PRELOAD],
# PRELOAD being the sanitizers' run-time for the uninstrumented client.
set -eu
readme=$1 build=$2 client=$3 preload=${4:-}
command=$(grep -m1 '^cc -I build/include client.c ' "$readme") || { echo "no compile command in $readme"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/jix-readme-c.XXXXXX")
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
cp "$client" "$work/client.c"
(cd "$work" && eval "$command")
cd /
if [ -n "$preload" ]; then
  LD_PRELOAD="$preload" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$work/a.out"
else
  "$work/a.out"
fi
