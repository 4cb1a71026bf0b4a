#!/usr/bin/env bash
# Speed of the interpreter, side by side with the distribution's CPython 3
# (/usr/bin/python3) on the same machine. First, in one run of interleaved
# rounds (benchmarks/language/side_by_side.py: medians of processor time,
# the load, the peers' versions, the ratios and their targets):
#   s = s + i over 10^7 iterations (LONG64 sum, LONG counter) at the main
#           level and inside a procedure, and t = t + (i mod 7) & s = s +
#           i*0.5d, beside Lua 5.4's loops over local variables
#   fib(27L) and fib(30L) recursive, beside CPython 3 and Lua 5.4 (local
#           function)
# (ROUNDS sets their number of rounds, 9 by default; with --side-by-side
# only these rows run.) Then:
#   scalar  a scalar loop of 10^7 iterations (s = s + i), also beside Lua 5.4
#           (Debian's lua5.4, installed here when missing)
#   call    10^6 calls of a small user function
#   subs    a loop over a 10^6-element array by subscript
#   compile compiling 100,000 source lines (20 procedures)
#   long64  the scalar loop in LONG64 (0LL), beside the LONG loop
#   fib     recursive fib(25L), ten times, beside python3 and Lua
#   read    s = s + a[i] over a 10^6-element DOUBLE array, ten times
#   write   a[i] = i over a 10^6-element LONG array, ten times; both beside
#           python3 and Lua (global variables, as the scalar loop has them,
#           and local ones), less a process that only makes the array
#   process the scalar loop's whole process in wall-clock time beside Lua's
#   array   c = a*2.0+1.0 on a = FINDGEN(10^7), 50 times, on the thread pool
#           and on one thread, beside numpy on float32 (Debian's
#           python3-numpy, installed here when missing)
#   routines TOTAL of 10^8 FLOAT, WHERE on a 10^8-element comparison (one
#           element in a hundred true), SORT of 10^7 random FLOAT and
#           HISTOGRAM of 10^8 BYTE into 256 bins, on the pool and on one
#           thread, beside numpy's sum, nonzero, argsort(kind='stable') and
#           bincount on the same kinds of data
#   startup a fresh process printing one value (jix -quiet, python3 -c,
#           lua5.4 -e): wall time (hyperfine, Debian's, installed here when
#           missing) and peak resident size (GNU time), and jix with an X
#           display reachable (a virtual X server of the script's own)
#   shade   SHADE_SURF into the Z buffer of 500 x 500 RANDOMU and of smooth
#           data of the same size
# Each figure is the best of three runs of a fresh process, less the time of
# a process that runs an empty program: processor time for the loops and the
# compilation, wall-clock time for the array case (less a process that makes
# the array and evaluates the expression once, per operation). The long64,
# fib, read and write loops are timed seven times, each run beside a run of
# the process they are measured against, best of each. The interpreter's
# loops run with the BLAS library on one thread
# (OPENBLAS_NUM_THREADS=1): its idle threads spin for a while after start-up,
# and their processor time would swamp a loop's.
# Not run by the test suite.
#
#   benchmarks/language_bench.sh [path/to/jix] [--side-by-side]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jix="${1:-$here/../build/bin/jix}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Lua 5.4 runs the loops and calls beside CPython (installed here when missing).
if ! command -v lua5.4 > /dev/null; then
  echo "installing lua5.4 for the scalar loops and calls" >&2
  apt-get install -y lua5.4 > /dev/null 2>&1 || true
fi
/usr/bin/python3 "$here/language/side_by_side.py" "$jix" "${ROUNDS:-9}"
[ "${2:-}" = "--side-by-side" ] && exit 0
echo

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
printf 'a = findgen(10000000)\nc = a*2.0+1.0\nend\n' > "$work/array_once.pro"
printf 'a = findgen(10000000)\nc = a*2.0+1.0\nfor i = 1, 50 do c = a*2.0+1.0\nend\n' > "$work/array_loop.pro"
np_once='import numpy as np
a = np.arange(10**7, dtype=np.float32)
c = a*2.0+1.0'
np_loop="$np_once
for i in range(50): c = a*2.0+1.0"

# numpy comes from the distribution's package, for the system's python3.
npy=/usr/bin/python3
if ! "$npy" -c 'import numpy' 2>/dev/null; then
  echo "installing python3-numpy for the array case" >&2
  apt-get install -y python3-numpy > /dev/null 2>&1 || true
fi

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

# Best and worst of three runs of a command in processor seconds (user and
# system): the single-threaded loops are timed by what they use of the
# processor, which a loaded machine disturbs far less than the wall clock.
cpu_times() {
  "$npy" - "$@" <<'PY'
import resource, subprocess, sys
times = []
for _ in range(3):
    r0 = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    r1 = resource.getrusage(resource.RUSAGE_CHILDREN)
    times.append((r1.ru_utime - r0.ru_utime) + (r1.ru_stime - r0.ru_stime))
print(min(times), max(times))
PY
}
cpu_best() { cpu_times "$@" | cut -d' ' -f1; }

jixq=(env OPENBLAS_NUM_THREADS=1 "$jix" -quiet)
base=$(cpu_best "${jixq[@]}" "$work/empty.pro")
pybase=$(cpu_best "$npy" -c "pass")
less_base() { python3 -c "print('%.3f' % max(0.0, $1 - $2))"; }
run_jix() { less_base "$(cpu_best "${jixq[@]}" "$1")" "$base"; }
run_py() { less_base "$(cpu_best "$npy" -c "$1")" "$pybase"; }

scalar=$(run_jix "$here/language/scalar.pro")
read -r call_best call_worst < <(cpu_times "${jixq[@]}" "$here/language/call.pro")
call=$(less_base "$call_best" "$base")
call_worst=$(less_base "$call_worst" "$base")
subs=$(run_jix "$here/language/subs.pro")
compile=$(run_jix "$work/compile.pro")
py_scalar=$(run_py $'s = 0\nfor i in range(10000000): s = s + i')
py_call=$(run_py $'def plus1(x): return x + 1\ns = 0\nfor i in range(1000000): s = plus1(s)')
py_subs=$(run_py $'a = [float(i) for i in range(1000000)]\ns = 0.0\nfor i in range(1000000): s = s + a[i]')
lua_scalar=""
if command -v lua5.4 > /dev/null; then
  luabase=$(cpu_best lua5.4 -e "")
  lua_scalar=$(less_base "$(cpu_best lua5.4 -e 's=0 for i=0,9999999 do s=s+i end')" "$luabase")
fi

# The second round's rows: LONG64 beside LONG, fib(25L), the subscript
# loops, and the whole process. Each loop's process is timed in turn with
# the process it is measured against (an empty program, or one that only
# makes the array), seven times, and the best of each is taken.
less_paired() {
  "$npy" - "$1" "$2" <<'PY'
import resource, subprocess, sys
def cpu(cmd):
    r0 = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    r1 = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (r1.ru_utime - r0.ru_utime) + (r1.ru_stime - r0.ru_stime)
base, loop = [], []
for _ in range(7):
    base.append(cpu(sys.argv[1]))
    loop.append(cpu(sys.argv[2]))
print('%.3f' % max(0.0, min(loop) - min(base)))
PY
}
# Each case is a pair of programs in $r2: NAME.EXT, timed, and NAME_base.EXT,
# the process it is measured against.
r2="$work/r2"
mkdir -p "$r2"
for name in scalar scalar64 fib; do
  cp "$here/language/$name.pro" "$r2/$name.pro"
  cp "$work/empty.pro" "$r2/${name}_base.pro"
done
for name in read write; do cp "$here/language/$name.pro" "$r2/$name.pro"; done
printf 'a = dindgen(1000000)\ns = 0d\nprint, s\nend\n' > "$r2/read_base.pro"
printf 'a = lonarr(1000000)\nprint, a[999999]\nend\n' > "$r2/write_base.pro"
printf 'def fib(n):\n    if n < 2: return n\n    return fib(n - 1) + fib(n - 2)\nfor k in range(10): fib(25)\n' > "$r2/fib.py"
echo 'pass' > "$r2/fib_base.py"
printf 'a = [float(i) for i in range(1000000)]\ns = 0.0\n' > "$r2/read_base.py"
printf 'for k in range(10):\n    for i in range(1000000): s = s + a[i]\n' | cat "$r2/read_base.py" - > "$r2/read.py"
printf 'a = [0] * 1000000\n' > "$r2/write_base.py"
printf 'for k in range(10):\n    for i in range(1000000): a[i] = i\n' | cat "$r2/write_base.py" - > "$r2/write.py"
# Lua with global variables (as its scalar loop has them) and local ones.
echo 'function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end for k = 1, 10 do fib(25) end' \
  > "$r2/fib.lua"
echo "local $(cat "$r2/fib.lua")" > "$r2/fib_local.lua"
: > "$r2/fib_base.lua"
: > "$r2/fib_local_base.lua"
echo 'a = {} for i = 1, 1000000 do a[i] = i - 1.0 end s = 0.0' > "$r2/read_base.lua"
echo 'local a = {} for i = 1, 1000000 do a[i] = i - 1.0 end local s = 0.0' > "$r2/read_local_base.lua"
echo 'a = {} for i = 1, 1000000 do a[i] = 0 end' > "$r2/write_base.lua"
echo 'local a = {} for i = 1, 1000000 do a[i] = 0 end' > "$r2/write_local_base.lua"
read_loop='for k = 1, 10 do for i = 1, 1000000 do s = s + a[i] end end'
write_loop='for k = 1, 10 do for i = 1, 1000000 do a[i] = i end end'
for v in "" _local; do
  echo "$(cat "$r2/read${v}_base.lua") $read_loop" > "$r2/read$v.lua"
  echo "$(cat "$r2/write${v}_base.lua") $write_loop" > "$r2/write$v.lua"
done
declare -A t
runner() {
  case "$1" in
    *.pro) echo "env OPENBLAS_NUM_THREADS=1 '$jix' -quiet" ;;
    *.py) echo "$npy" ;;
    *.lua) echo lua5.4 ;;
  esac
}
cases="scalar.pro scalar64.pro fib.pro read.pro write.pro fib.py read.py write.py"
command -v lua5.4 > /dev/null && cases="$cases fib.lua fib_local.lua read.lua read_local.lua write.lua write_local.lua"
for c in $cases; do
  run=$(runner "$c")
  t[$c]=$(less_paired "$run '$r2/${c%.*}_base.${c##*.}'" "$run '$r2/$c'")
done
process="" lua_process=""
if command -v lua5.4 > /dev/null; then
  process=$(best env OPENBLAS_NUM_THREADS=1 "$jix" -quiet "$here/language/scalar.pro")
  lua_process=$(best lua5.4 -e 's=0 for i=0,9999999 do s=s+i end')
fi

# Milliseconds per operation of the array loop: best of three of the loop's
# process less best of three of the single evaluation, over 50; then the
# worst of the three loop runs the same way, for the spread.
per_op() {
  local once=$1
  shift
  local b="" w=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    t1=$(date +%s.%N)
    read -r b w < <(python3 -c "t=$t1-$t0; b='$b'; w='$w'; print(t if not b or t < float(b) else b, t if not w or t > float(w) else w)")
  done
  python3 -c "print('%.1f %.1f' % (max(0.0, $b - $once) * 20, max(0.0, $w - $once) * 20))"
}
array_once=$(best "$jix" -quiet "$work/array_once.pro")
array_once1=$(JIX_CPU_TPOOL_NTHREADS=1 best "$jix" -quiet "$work/array_once.pro")
read -r array array_worst < <(per_op "$array_once" "$jix" -quiet "$work/array_loop.pro")
read -r array1 array1_worst < <(per_op "$array_once1" env JIX_CPU_TPOOL_NTHREADS=1 "$jix" -quiet "$work/array_loop.pro")
np_array="n/a" np_worst="n/a"
if "$npy" -c 'import numpy' 2>/dev/null; then
  np_once_t=$(best "$npy" -c "$np_once")
  read -r np_array np_worst < <(per_op "$np_once_t" "$npy" -c "$np_loop")
fi
ratio() { python3 -c "print('%.2f' % ($1 / $2) if '$2' != 'n/a' and float('$2') > 0 else 'n/a')" 2>/dev/null || echo n/a; }

printf '%-28s %10s %10s\n' "" "jix (s)" "python3 (s)"
printf '%-28s %10s %10s\n' "scalar loop, 10^7" "$scalar" "$py_scalar"
printf '%-28s %10s %10s\n' "user function calls, 10^6" "$call" "$py_call"
printf '%-28s %10s %10s\n' "subscripted loop, 10^6" "$subs" "$py_subs"
python3 -c "print('%-28s %10.0f ns' % ('one user-function call', max(0.0, $call - $scalar / 10) * 1000))"
python3 -c "print('%-28s %10.0f lines/s' % ('compile speed', 100002 / max($compile, 1e-6)))"
if [ -n "$lua_scalar" ]; then
  python3 -c "print('%-28s %10s %10s %10s' % ('scalar loop, 10^7', 'jix (s)', 'lua5.4 (s)', 'ratio'))"
  python3 -c "print('%-28s %10s %10s %9.1fx   (target: at most 3x)' % ('', '$scalar', '$lua_scalar', $scalar / max($lua_scalar, 1e-6)))"
fi
python3 -c "print('%-28s %9.1fx   (target: at least 2x; slowest of the three jix runs %.3f s)' % ('calls: python3 / jix', $py_call / max($call, 1e-6), $call_worst))"
echo
python3 - <<PY
def r(a, b): return '%.2f' % (float(a) / max(float(b), 1e-6)) if a and b else 'n/a'
print('%-28s %10s %10s %10s %10s  %s' % ('', 'jix (s)', 'python3', 'lua5.4', 'lua locals', 'ratio'))
print('%-28s %10s' % ('scalar loop 10^7, LONG', '${t[scalar.pro]}'))
print('%-28s %10s %10s %10s %10s  LONG64/LONG %s (target: at most 1.1)' % ('scalar loop 10^7, LONG64', '${t[scalar64.pro]}', '', '', '', r('${t[scalar64.pro]}', '${t[scalar.pro]}')))
print('%-28s %10s %10s %10s %10s  jix/python3 %s (target: at most 1.5), jix/lua %s' % ('fib(25L), ten times', '${t[fib.pro]}', '${t[fib.py]}', '${t[fib.lua]:-}', '${t[fib_local.lua]:-}', r('${t[fib.pro]}', '${t[fib.py]}'), r('${t[fib.pro]}', '${t[fib.lua]:-}')))
print('%-28s %10s %10s %10s %10s  jix/lua %s (target: at most 1.5), jix/lua locals %s' % ('a[i] read, 10^7', '${t[read.pro]}', '${t[read.py]}', '${t[read.lua]:-}', '${t[read_local.lua]:-}', r('${t[read.pro]}', '${t[read.lua]:-}'), r('${t[read.pro]}', '${t[read_local.lua]:-}')))
print('%-28s %10s %10s %10s %10s  jix/lua %s, jix/lua locals %s' % ('a[i] = i, 10^7', '${t[write.pro]}', '${t[write.py]}', '${t[write.lua]:-}', '${t[write_local.lua]:-}', r('${t[write.pro]}', '${t[write.lua]:-}'), r('${t[write.pro]}', '${t[write_local.lua]:-}')))
p, l = '$process', '$lua_process'
print('%-28s %10s %10s %10s %10s  jix/lua %s (target: at most 2)' % ('scalar loop, whole process', p and '%.3f' % float(p), '', l and '%.3f' % float(l), '', r(p, l)))
PY
echo
printf '%-34s %16s %22s %7s\n' "c = a*2.0+1.0, 10^7 FLOAT" "jix ms (worst)" "numpy f32 ms (worst)" "ratio"
printf '%-34s %16s %22s %7s%s\n' "thread pool (!CPU)" "$array ($array_worst)" "$np_array ($np_worst)" "$(ratio "$array" "$np_array")" "   (target: at most 0.5)"
printf '%-34s %16s %22s %7s%s\n' "one thread (TPOOL_NTHREADS=1)" "$array1 ($array1_worst)" "$np_array ($np_worst)" "$(ratio "$array1" "$np_array")" "   (target: at most 1)"

# The array routines: per call, the best of three runs of a process that
# calls the routine k more times less the best of three that calls it once,
# in wall-clock milliseconds; the data is made once in each process.
per_call() {
  local once=$1 k=$2
  shift 2
  local b
  b=$(best "$@")
  python3 -c "print('%.1f' % (max(0.0, $b - $once) * 1000 / $k))"
}
routine_row() {
  local label=$1 setup=$2 call=$3 np_setup=$4 np_call=$5 k=$6
  printf '%s\n%s\nend\n' "$setup" "$call" > "$work/routine_once.pro"
  printf '%s\n%s\nfor i = 1, %d do %s\nend\n' "$setup" "$call" "$k" "$call" > "$work/routine_loop.pro"
  local once once1 pool one np="n/a"
  once=$(best "$jix" -quiet "$work/routine_once.pro")
  once1=$(JIX_CPU_TPOOL_NTHREADS=1 best "$jix" -quiet "$work/routine_once.pro")
  pool=$(per_call "$once" "$k" "$jix" -quiet "$work/routine_loop.pro")
  one=$(per_call "$once1" "$k" env JIX_CPU_TPOOL_NTHREADS=1 "$jix" -quiet "$work/routine_loop.pro")
  if "$npy" -c 'import numpy' 2>/dev/null; then
    local np_prog="import numpy as np
rng = np.random.default_rng(1)
$np_setup
$np_call"
    local np_once
    np_once=$(best "$npy" -c "$np_prog")
    np=$(per_call "$np_once" "$k" "$npy" -c "$np_prog
for i in range($k): $np_call")
  fi
  printf '%-34s %10s %12s %10s %7s\n' "$label" "$pool" "$one" "$np" "$(ratio "$pool" "$np")"
}
echo
printf '%-34s %10s %12s %10s %7s\n' "array routines, ms per call" "jix pool" "jix 1 thread" "numpy" "ratio"
routine_row "TOTAL, 10^8 FLOAT (sum)" "a = randomu(1, 100000000L)" "s = total(a)" \
  "a = rng.random(10**8, dtype=np.float32)" "s = a.sum()" 50
routine_row "WHERE, 10^8, 1% true (nonzero)" "c = randomu(1, 100000000L) gt 0.99" "w = where(c)" \
  "c = rng.random(10**8, dtype=np.float32) > 0.99" "w = np.nonzero(c)" 50
routine_row "SORT, 10^7 FLOAT (argsort stable)" "f = randomu(2, 10000000L)" "s = sort(f)" \
  "f = rng.random(10**7, dtype=np.float32)" "s = np.argsort(f, kind='stable')" 10
routine_row "HISTOGRAM, 10^8 BYTE (bincount)" "b = byte(randomu(3, 100000000L) * 256)" "h = histogram(b)" \
  "b = (rng.random(10**8) * 256).astype(np.uint8)" "h = np.bincount(b, minlength=256)" 20
# The element kernels beside numpy, per operation in milliseconds: a process
# that repeats the expression reps times less one that evaluates it once,
# best of three each, in processor time on one thread (which a loaded machine
# disturbs least) and in wall-clock time on the pool. MAX and the FLOAT
# functions on one thread, the arithmetic at the sizes the caches hold and at
# 10^8, where the result blocks are huge (per element in nanoseconds there).
timed() {  # clock command...: processor or wall-clock seconds, best of three
  local clock=$1
  shift
  if [ "$clock" = cpu ]; then cpu_best "$@"; else best "$@"; fi
}
kernel_ms() {  # clock reps program-once program-loop [env...]
  local clock=$1 reps=$2 once=$3 loop=$4
  shift 4
  local t_once t_loop
  t_once=$(timed "$clock" "$@" "$jix" -quiet "$once")
  t_loop=$(timed "$clock" "$@" "$jix" -quiet "$loop")
  python3 -c "print('%.3f' % (max(0.0, $t_loop - $t_once) * 1000 / $reps))"
}
numpy_ms() {  # clock reps n setup expression
  local clock=$1 reps=$2 n=$3 setup=$4 expr=$5
  local t_once t_loop
  t_once=$(timed "$clock" env OPENBLAS_NUM_THREADS=1 "$npy" -c "import numpy as np
a = np.arange($n, dtype=np.float32)$setup
c = $expr")
  t_loop=$(timed "$clock" env OPENBLAS_NUM_THREADS=1 "$npy" -c "import numpy as np
a = np.arange($n, dtype=np.float32)$setup
c = $expr
for i in range($reps): c = $expr")
  python3 -c "print('%.3f' % (max(0.0, $t_loop - $t_once) * 1000 / $reps))"
}
kernel_programs() {  # n reps jix-setup jix-expression
  printf 'a = findgen(%s)%s\nc = %s\nend\n' "$1" "$3" "$4" > "$work/k_once.pro"
  printf 'a = findgen(%s)%s\nc = %s\nfor i = 1, %s do c = %s\nend\n' "$1" "$3" "$4" "$2" "$4" > "$work/k_loop.pro"
}
kernel_jix_ms() {  # threads reps
  if [ "$1" = 1 ]; then
    kernel_ms cpu "$2" "$work/k_once.pro" "$work/k_loop.pro" env JIX_CPU_TPOOL_NTHREADS=1
  else
    kernel_ms wall "$2" "$work/k_once.pro" "$work/k_loop.pro" env
  fi
}
kernel_row() {  # label reps n jix-setup jix-expression numpy-setup numpy-expression threads
  local label=$1 reps=$2 n=$3 nsetup=$6 nexpr=$7 threads=$8
  kernel_programs "$n" "$reps" "$4" "$5"
  local j p
  j=$(kernel_jix_ms "$threads" "$reps")
  p=$(numpy_ms "$([ "$threads" = 1 ] && echo cpu || echo wall)" "$reps" "$n" "$nsetup" "$nexpr")
  printf '%-40s %10s %12s %7s\n' "$label" "$j" "$p" "$(ratio "$j" "$p")"
}
echo
printf '%-40s %10s %12s %7s\n' "element kernels (ms per operation)" "jix" "numpy f32" "ratio"
kernel_row "MAX(a), 10^7 FLOAT, one thread" 500 10000000 "" "max(a)" "" "np.max(a)" 1
# MAX and MIN on ascending, descending and random data, with a NaN in the
# middle, and MAX with MIN= beside numpy's max and min together. They run at
# the memory's speed on both sides, about 2 ms an operation: 500 of them, so
# that the making of the array, which varies by tens of milliseconds from
# process to process, moves the figure by a few hundredths at most.
max_random_j="*0 + randomu(1, 10000000L)"
max_random_p="*0 + np.random.default_rng(1).random(10**7, dtype=np.float32)"
max_nan_j="$(printf '\na[5000000] = !values.f_nan')"
max_nan_p="$(printf '\na[5000000] = np.nan')"
kernel_row "MAX(a) descending, one thread" 500 10000000 "*(-1)" "max(a)" "*np.float32(-1)" "np.max(a)" 1
kernel_row "MAX(a) random, one thread" 500 10000000 "$max_random_j" "max(a)" "$max_random_p" "np.max(a)" 1
kernel_row "MAX(a) random with NaN, one thread" 500 10000000 "$max_random_j$max_nan_j" "max(a)" \
  "$max_random_p$max_nan_p" "np.max(a)" 1
kernel_row "MIN(a) ascending, one thread" 500 10000000 "" "min(a)" "" "np.min(a)" 1
kernel_row "MIN(a) descending, one thread" 500 10000000 "*(-1)" "min(a)" "*np.float32(-1)" "np.min(a)" 1
kernel_row "MIN(a) random, one thread" 500 10000000 "$max_random_j" "min(a)" "$max_random_p" "np.min(a)" 1
kernel_row "MIN(a) random with NaN, one thread" 500 10000000 "$max_random_j$max_nan_j" "min(a)" \
  "$max_random_p$max_nan_p" "np.min(a)" 1
kernel_row "MAX(a, MIN=m) random, one thread" 250 10000000 "$max_random_j" "max(a, min=m)" "$max_random_p" \
  "(np.max(a), np.min(a))" 1
kernel_row "SIN(a), 10^7 FLOAT, one thread" 30 10000000 "/1e6" "sin(a)" "/np.float32(1e6)" "np.sin(a)" 1
kernel_row "SQRT(a), 10^7 FLOAT, one thread" 30 10000000 "" "sqrt(a)" "" "np.sqrt(a)" 1
kernel_row "COS(a), 10^7 FLOAT, one thread" 30 10000000 "/1e6" "cos(a)" "/np.float32(1e6)" "np.cos(a)" 1
kernel_row "EXP(a), 10^7 FLOAT, one thread" 30 10000000 "/1e7" "exp(a)" "/np.float32(1e7)" "np.exp(a)" 1
kernel_row "ALOG(a), 10^7 FLOAT, one thread" 30 10000000 "+1.0" "alog(a)" "+np.float32(1)" "np.log(a)" 1
for n in 300000 1000000 3000000; do
  reps=$((600000000 / n))
  kernel_row "a*2.0+1.0, $n, one thread" "$reps" "$n" "" "a*2.0+1.0" "" "a*2.0+1.0" 1
  kernel_row "a*2.0+1.0, $n, thread pool" "$reps" "$n" "" "a*2.0+1.0" "" "a*2.0+1.0" pool
done
for n in 10000000 100000000; do
  reps=$((500000000 / n))
  for threads in 1 pool; do
    kernel_programs "$n" "$reps" "" "a*2.0+1.0"
    ms=$(kernel_jix_ms "$threads" "$reps")
    python3 -c "print('%-40s %10.2f ns per element' % ('a*2.0+1.0, $n, ' + ('one thread' if '$threads' == '1' else 'thread pool'), $ms * 1e6 / $n))"
  done
done

# Start-up: a fresh process printing one value, in wall-clock time (the
# mean of hyperfine's runs, after warm-up runs) and peak resident size (GNU
# time's, the least of ten runs), beside python3 -c and lua5.4 -e in the
# same run; then
# the same with an X display reachable (a virtual server of the script's
# own), where the screen device is current but no window is made.
if ! command -v hyperfine > /dev/null; then
  echo "installing hyperfine for the start-up row" >&2
  apt-get install -y hyperfine > /dev/null 2>&1 || true
fi
startup_row() {  # label env... -- command...
  local label=$1
  shift
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  local ms="n/a"
  if command -v hyperfine > /dev/null; then
    hyperfine -N -w 5 -r 40 --export-json "$work/startup.json" -- "$(printf '%q ' env "${envs[@]}" "$@")" \
      > /dev/null 2>&1 &&
      ms=$(python3 -c "import json; print('%.1f' % (json.load(open('$work/startup.json'))['results'][0]['mean'] * 1000))")
  fi
  # GNU time's own process forks the command, so the figure is the
  # command's alone (at least time's couple of MiB).
  local kib="" k
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    k=$(env "${envs[@]}" /usr/bin/time -f '%M' -o "$work/startup.rss" "$@" > /dev/null 2>&1; cat "$work/startup.rss")
    if [ -z "$kib" ] || [ "$k" -lt "$kib" ]; then kib=$k; fi
  done
  local mib
  mib=$(python3 -c "print('%.1f' % ($kib / 1024))")
  printf '%-40s %10s %10s\n' "$label" "$ms" "$mib"
}
printf 'print, 1\n' > "$work/one.pro"
echo
printf '%-40s %10s %10s\n' "start-up, printing one value" "wall (ms)" "peak (MiB)"
startup_row "jix -quiet" DISPLAY= -- "$jix" -quiet "$work/one.pro"
startup_row "python3 -c" DISPLAY= -- /usr/bin/python3 -c 'print(1)'
command -v lua5.4 > /dev/null && startup_row "lua5.4 -e" DISPLAY= -- lua5.4 -e 'print(1)'
if command -v Xvfb > /dev/null; then
  exec 8< <(Xvfb -displayfd 9 -noreset -screen 0 1280x1024x24 -nolisten tcp 9>&1 2> /dev/null & echo "pid $!")
  read -r _ xvfb_pid <&8
  read -r xdisplay <&8 || xdisplay=""
  if [ -n "$xdisplay" ]; then
    startup_row "jix -quiet, X display reachable" DISPLAY=":$xdisplay" -- "$jix" -quiet "$work/one.pro"
  fi
  kill "$xvfb_pid" 2> /dev/null || true
  exec 8<&-
fi
# SHADE_SURF into the Z buffer of 500 x 500 noisy data (RANDOMU: every cell
# a tall sliver of many scan lines) and of smooth data of the same size (the
# distance from the nearest corner, as DIST makes it): processor seconds of
# the drawing, each process timed seven times beside one that only makes the
# data, best of each.
for name in noisy smooth; do
  case $name in
    noisy) data='a = randomu(1, 500, 500)' ;;
    smooth) data='x = findgen(500) < (500 - findgen(500)) & a = sqrt(x^2 # replicate(1, 500) + replicate(1, 500) # x^2)' ;;
  esac
  printf "set_plot, 'z'\n%s\nend\n" "$data" > "$work/shade_${name}_base.pro"
  printf "set_plot, 'z'\n%s\nshade_surf, a\nend\n" "$data" > "$work/shade_$name.pro"
  t[shade_$name]=$(less_paired "$(runner x.pro) '$work/shade_${name}_base.pro'" "$(runner x.pro) '$work/shade_$name.pro'")
done
echo
python3 -c "print('%-40s %10s s  (smooth data %s s; noisy/smooth %.1f, target: at most 3)' % ('SHADE_SURF 500 x 500 RANDOMU into Z', '${t[shade_noisy]}', '${t[shade_smooth]}', float('${t[shade_noisy]}') / max(float('${t[shade_smooth]}'), 1e-6)))"
