#!/usr/bin/env bash
# Speed of the interpreter, side by side with CPython 3 on the same machine:
#   scalar  a scalar loop of 10^7 iterations (s = s + i)
#   call    10^6 calls of a small user function
#   subs    a loop over a 10^6-element array by subscript
#   compile compiling 100,000 source lines (20 procedures)
# Each figure is the best of three runs of a fresh process, less the time of
# a process that runs an empty program. Not run by the test suite.
#
#   benchmarks/language_bench.sh [path/to/jix]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jix="${1:-$here/../build/bin/jix}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work/compile.pro" <<'PY'
import sys
lines = []
for p in range(20):
    lines.append(f"pro gen_{p}, a, b")
    lines += [f"  a = b * {i} + a[{i % 7}] - sin(b) ; line {i}" for i in range(4998)]
    lines.append("end")
lines += ["print, 'compiled'", "end"]
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
printf 'print, 0\nend\n' > "$work/empty.pro"

# Best of three wall-clock seconds of a command.
best() {
  local b=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    t1=$(date +%s.%N)
    b=$(python3 -c "import sys; t=$t1-$t0; b='$b'; print(t if not b or t < float(b) else b)")
  done
  echo "$b"
}

base=$(best "$jix" -quiet "$work/empty.pro")
pybase=$(best python3 -c "pass")
run_jix() { python3 -c "print('%.3f' % max(0.0, $(best "$jix" -quiet "$1") - $base))"; }
run_py() { python3 -c "print('%.3f' % max(0.0, $(best python3 -c "$1") - $pybase))"; }

scalar=$(run_jix "$here/language/scalar.pro")
call=$(run_jix "$here/language/call.pro")
subs=$(run_jix "$here/language/subs.pro")
compile=$(run_jix "$work/compile.pro")
py_scalar=$(run_py $'s = 0\nfor i in range(10000000): s = s + i')
py_call=$(run_py $'def plus1(x): return x + 1\ns = 0\nfor i in range(1000000): s = plus1(s)')
py_subs=$(run_py $'a = [float(i) for i in range(1000000)]\ns = 0.0\nfor i in range(1000000): s = s + a[i]')

printf '%-28s %10s %10s\n' "" "jix (s)" "python3 (s)"
printf '%-28s %10s %10s\n' "scalar loop, 10^7" "$scalar" "$py_scalar"
printf '%-28s %10s %10s\n' "user function calls, 10^6" "$call" "$py_call"
printf '%-28s %10s %10s\n' "subscripted loop, 10^6" "$subs" "$py_subs"
python3 -c "print('%-28s %10.0f ns' % ('one user-function call', max(0.0, $call - $scalar / 10) * 1000))"
python3 -c "print('%-28s %10.0f lines/s' % ('compile speed', 100002 / max($compile, 1e-6)))"
