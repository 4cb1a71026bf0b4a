#!/usr/bin/env bash
# The thread pool on an idle and on a busy machine, beside numpy:
#   total   TOTAL(a), a = RANDOMU of 10^8 FLOAT       numpy: a.sum()
#   max     MAX(a)                                      numpy: a.max()
#   axpb    b = a*2+1                                   numpy: b = a*2+1
#   matmul  z = x # y, 2000 x 2000 DOUBLE (OpenBLAS)    numpy: z = x @ y
#   where   WHERE(a lt 0.01), a as for total            numpy: np.nonzero(a < 0.01)
#   hist    HISTOGRAM(b), b = 10^8 BYTE                 numpy: np.bincount(b, minlength=256)
#   sort    SORT(a), a = RANDOMU of 10^7 FLOAT          numpy: a.argsort(kind='stable')
# each on the pool (every processor) and on one thread
# (JIX_CPU_TPOOL_NTHREADS=1; OPENBLAS_NUM_THREADS=1 for numpy), first on the
# machine as it is, then with a competing load of one busy process per
# processor (python3 -c 'while 1: pass', started and ended by the script).
# A figure is the wall-clock time of a process that repeats the operation
# less that of a process that makes the operands and runs it once, per
# repetition, the median of five such pairs (numpy's matrix product: one
# pair, the reference BLAS being slow); the runs of the programs are
# interleaved. "pool/1" is the pool's figure over the one-thread figure.
# numpy's matrix product goes through the BLAS numpy was built with (printed).
# Not run by the test suite.
#
# Given several jix programs (say the one before a change and the one
# after), each gets its own lines, run interleaved with the others.
#
# CASES="total where" runs only the cases named.
#
#     benchmarks/pool_bench.sh [path/to/jix ...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -gt 0 ] || set -- "$root/build/bin/jix"
progs=("$@")
npy=/usr/bin/python3
runs=5
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_pool_bench.XXXXXX")"
load_pids=()
stop_load() {
  local p
  for p in "${load_pids[@]}"; do kill "$p" 2> /dev/null || true; done
  for p in "${load_pids[@]}"; do wait "$p" 2> /dev/null || true; done
  load_pids=()
}
trap 'stop_load; rm -rf "$work"' EXIT

# name | jix operands | jix operation | numpy operands | numpy operation | jix reps | numpy reps | numpy runs
cases=(
  "total|a = randomu(1, 100000000L)|t = total(a)|a = r.random(100000000, dtype=np.float32)|t = a.sum()|50|50|5"
  "max|a = randomu(1, 100000000L)|m = max(a)|a = r.random(100000000, dtype=np.float32)|m = a.max()|50|50|5"
  "axpb|a = randomu(1, 100000000L)|b = 0 & b = a*2+1|a = r.random(100000000, dtype=np.float32)|b = None; b = a*2+1|20|20|5"
  "matmul|x = randomu(1, 2000, 2000, /double) & y = randomu(2, 2000, 2000, /double)|z = x # y|x = r.random((2000, 2000)); y = r.random((2000, 2000))|z = x @ y|4|2|1"
  "where|a = randomu(1, 100000000L)|w = where(a lt 0.01)|a = r.random(100000000, dtype=np.float32)|w = np.nonzero(a < 0.01)[0]|20|20|5"
  "hist|b = byte(randomu(1, 100000000L) * 256)|h = histogram(b)|b = (r.random(100000000) * 256).astype(np.uint8)|h = np.bincount(b, minlength=256)|20|20|5"
  "sort|a = randomu(1, 10000000L)|s = sort(a)|a = r.random(10000000, dtype=np.float32)|s = a.argsort(kind='stable')|10|10|5"
)

# Seconds of wall-clock time of one run of the command.
wall() {
  /usr/bin/time -o "$work/time" -f '%e' "$@" > /dev/null 2>&1 < /dev/null
  cat "$work/time"
}

ratio() { $npy -c "import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); print('%.2f' % (a / b) if b > 0 else '-')" "$1" "$2"; }

median() { $npy -c "import statistics, sys; print('%.2f' % statistics.median(float(v) for v in sys.argv[1:]))" "$@"; }

run_phase() {
  local phase="$1" c name jmake jop nmake nop jreps nreps nruns k r t1 t0
  echo "== $phase   load: $(cut -d' ' -f1-3 /proc/loadavg)"
  printf '%-8s %12s %12s %8s %12s %12s %8s\n' case "pool ms" "1 thread ms" pool/1 "numpy ms" "numpy 1 ms" jix/np
  for c in "${cases[@]}"; do
    IFS='|' read -r name jmake jop nmake nop jreps nreps nruns <<< "$c"
    if [ -n "${CASES:-}" ] && [[ " $CASES " != *" $name "* ]]; then continue; fi
    for k in 1 "$jreps"; do
      printf '%s\nfor i = 1L, %s do begin\n  %s\nendfor\nend\n' "$jmake" "$k" "$jop" > "$work/j$k.pro"
    done
    for k in 1 "$nreps"; do
      printf 'import numpy as np\nr = np.random.default_rng(5)\n%s\nfor i in range(%s):\n    %s\n' "$nmake" "$k" "$nop" > "$work/n$k.py"
    done
    local -A pool=() one=()
    local np_all=() np_one=() p j
    for r in $(seq "$runs"); do
      for j in "${!progs[@]}"; do
        p="${progs[$j]}"
        t1=$(wall env "$p" -quiet "$work/j$jreps.pro"); t0=$(wall env "$p" -quiet "$work/j1.pro")
        pool[$j]+=" $($npy -c "print(($t1 - $t0) * 1000 / ($jreps - 1))")"
        t1=$(wall env JIX_CPU_TPOOL_NTHREADS=1 OPENBLAS_NUM_THREADS=1 "$p" -quiet "$work/j$jreps.pro")
        t0=$(wall env JIX_CPU_TPOOL_NTHREADS=1 OPENBLAS_NUM_THREADS=1 "$p" -quiet "$work/j1.pro")
        one[$j]+=" $($npy -c "print(($t1 - $t0) * 1000 / ($jreps - 1))")"
      done
      if [ "$r" -le "$nruns" ]; then
        t1=$(wall $npy "$work/n$nreps.py"); t0=$(wall $npy "$work/n1.py")
        np_all+=("$($npy -c "print(($t1 - $t0) * 1000 / ($nreps - 1))")")
        t1=$(wall env OPENBLAS_NUM_THREADS=1 $npy "$work/n$nreps.py"); t0=$(wall env OPENBLAS_NUM_THREADS=1 $npy "$work/n1.py")
        np_one+=("$($npy -c "print(($t1 - $t0) * 1000 / ($nreps - 1))")")
      fi
    done
    local mp mo mn mn1
    mn=$(median "${np_all[@]}"); mn1=$(median "${np_one[@]}")
    for j in "${!progs[@]}"; do
      # shellcheck disable=SC2086
      mp=$(median ${pool[$j]}); mo=$(median ${one[$j]})
      printf '%-8s %12s %12s %8s %12s %12s %8s  %s\n' "$name" "$mp" "$mo" "$(ratio "$mp" "$mo")" \
        "$mn" "$mn1" "$(ratio "$mp" "$mn")" "${progs[$j]}"
    done
  done
}

echo "machine: $(nproc) processors; numpy $($npy -c 'import numpy; print(numpy.__version__)'), BLAS $(readlink -f /usr/lib/x86_64-linux-gnu/libblas.so.3)"
run_phase idle
for _ in $(seq "$(nproc)"); do
  $npy -c 'while 1: pass' &
  load_pids+=($!)
done
sleep 1
run_phase "busy ($(nproc) competing processes)"
stop_load
