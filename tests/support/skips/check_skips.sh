#!/bin/sh
# A run of a GoogleTest program fails, naming them, the tests skipped for a
# reason that is not the machine's, and passes a skip of the machine's; its tests find an empty home folder of
# the run's own, whatever HOME it was started with.
# usage: check_skips.sh SKIPS_PROGRAM
set -u
program=$1
fail=0
home="$(mktemp -d "${TMPDIR:-/tmp}/jix_check_skips.XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.jix" && echo 'JIX_DEVICE : PS' > "$home/.jix/jix.pref"
out="$(HOME="$home" "$program" --gtest_filter='MachineSkip.*:RunEnvironment.*' 2>&1)"
status=$?
if [ "$status" != 0 ] || ! printf '%s\n' "$out" | grep -q '^\[  SKIPPED \] 1 test'; then
  echo "FAILED: a skip of the machine's and a passing test gave status $status:"; printf '%s\n' "$out"; fail=1
fi
out="$(HOME="$home" "$program" 2>&1)"
status=$?
for expected in '^\[  FAILED  \] 2 tests skipped for a reason that is not the machine'"'"'s:$' \
  '^\[  FAILED  \] OtherSkip.FailsTheRun: an earlier test of the process left its state$' \
  '^\[  FAILED  \] OtherSkip.FailsTheRunInAHelperToo: the process'"'"'s window system was chosen before$'; do
  if ! printf '%s\n' "$out" | grep -q "$expected"; then echo "FAILED: no line $expected"; fail=1; fi
done
if [ "$status" = 0 ] || printf '%s\n' "$out" | grep -q '^\[  FAILED  \] MachineSkip'; then
  echo "FAILED: the whole run gave status $status, or failed the machine's skip:"; printf '%s\n' "$out"; fail=1
fi
[ -f "$home/.jix/jix.pref" ] || { echo "FAILED: the home folder the program was started with was changed"; fail=1; }
exit $fail
