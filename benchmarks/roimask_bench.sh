#!/usr/bin/env bash
# Speed of COMPUTEMASK on a large self-crossing polygon: n random vertices
# (RANDOMU, seed 7) over a 1000 x 1000 mask, MASK_RULE 2, for n = 5,000,
# 10,000, 20,000 and 200,000 (a freehand region drawn by a user has that
# many), and the same with MASK_RULE 1 and with RUN_LENGTH at 200,000. Each
# figure is the best of three wall-clock runs of a fresh process less the
# best of three of a process that makes the same region without the mask,
# on one thread and on the pool (all processors, or JIX_CPU_TPOOL_NTHREADS
# when set). Given a second program (an older build), it runs beside it,
# each of its runs cut off after the given number of seconds (the old scan
# grew with the square of the vertices). Not run by the test suite.
#
#   benchmarks/roimask_bench.sh [path/to/jix [path/to/old/jix [limit-seconds]]]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jix="${1:-$here/../build/bin/jix}"
old="${2:-}"
limit="${3:-120}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

program() {  # n keywords with-mask
  printf 'seed = 7L\nx = randomu(seed, %s) * 1000\ny = randomu(seed, %s) * 1000\n' "$1" "$1"
  printf "r = obj_new('JIXanROI', x, y, TYPE=2)\n"
  if [ "$3" = 1 ]; then printf 'm = r->computemask(DIMENSIONS=[1000, 1000]%s)\n' "$2"; fi
  printf 'end\n'
}

# Best of three wall-clock seconds of a program, or "cut" past the limit.
best() {
  python3 - "$limit" "$@" <<'PY'
import subprocess, sys, time
limit, cmd = float(sys.argv[1]), sys.argv[2:]
times = []
for _ in range(3):
    t0 = time.perf_counter()
    try:
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=limit, check=False)
    except subprocess.TimeoutExpired:
        print("cut")
        sys.exit(0)
    times.append(time.perf_counter() - t0)
print("%.3f" % min(times))
PY
}

pool_threads="${JIX_CPU_TPOOL_NTHREADS:-$(nproc)}"

mask_seconds() {  # program threads n keywords
  local with without
  program "$3" "$4" 1 > "$work/with.pro"
  program "$3" "$4" 0 > "$work/without.pro"
  with=$(JIX_CPU_TPOOL_NTHREADS=$2 best "$1" -quiet "$work/with.pro")
  if [ "$with" = cut ]; then echo "> $limit"; return; fi
  without=$(JIX_CPU_TPOOL_NTHREADS=$2 best "$1" -quiet "$work/without.pro")
  python3 -c "print('%.3f' % max(0.0, $with - $without))"
}

echo "load: $(uptime)"
printf '%-40s %10s %10s %10s %10s\n' "COMPUTEMASK into 1000 x 1000, seconds" "1 thread" "$pool_threads threads" \
  "${old:+older, 1}" "${old:+older, $pool_threads}"
row() {  # label n keywords
  local a p b="" q=""
  a=$(mask_seconds "$jix" 1 "$2" "$3")
  p=$(mask_seconds "$jix" "$pool_threads" "$2" "$3")
  if [ -n "$old" ]; then
    b=$(mask_seconds "$old" 1 "$2" "$3")
    q=$(mask_seconds "$old" "$pool_threads" "$2" "$3")
  fi
  printf '%-40s %10s %10s %10s %10s\n' "$1" "$a" "$p" "$b" "$q"
}
row "5,000 vertices" 5000 ""
row "10,000 vertices" 10000 ""
row "20,000 vertices" 20000 ""
row "200,000 vertices (target: under 1 s)" 200000 ""
row "200,000 vertices, MASK_RULE 1" 200000 ", MASK_RULE=1"
row "200,000 vertices, RUN_LENGTH" 200000 ", /RUN_LENGTH"
