#!/usr/bin/env bash
# READF of a text table of 10^6 lines of 3 FLOAT values beside
# numpy.loadtxt of the same file: free format (27 MB, blank-separated) and
# the explicit format (3F10.4) (31 MB of 10-column fields). Processor
# seconds (user and system) and wall-clock seconds, medians of five
# interleaved runs, each less a process that makes the empty array (jix) or
# only imports numpy. With a second jix program, its figures are measured
# interleaved with the first (for example the build before a change).
#
#     benchmarks/readf_bench.sh [build/bin/jix [other/bin/jix]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jix="${1:-$root/build/bin/jix}"
other="${2:-}"
npy=/usr/bin/python3
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_readf_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

$npy - "$work" <<'PY'
import sys
import numpy as np
work = sys.argv[1]
rng = np.random.default_rng(1)
a = (rng.standard_normal((1000000, 3)) * 100).astype(np.float32)
np.savetxt(f'{work}/free.txt', a, fmt='%.7g')
np.savetxt(f'{work}/fixed.txt', a, fmt='%10.4f', delimiter='')
PY

cat > "$work/empty.pro" <<PRO
a = fltarr(3, 1000000)
end
PRO
cat > "$work/free.pro" <<PRO
a = fltarr(3, 1000000)
openr, u, '$work/free.txt', /get_lun
readf, u, a
free_lun, u
end
PRO
cat > "$work/fixed.pro" <<PRO
a = fltarr(3, 1000000)
openr, u, '$work/fixed.txt', /get_lun
readf, u, a, format='(3F10.4)'
free_lun, u
end
PRO
cat > "$work/empty.py" <<PY
import numpy as np
PY
for f in free fixed; do
  cat > "$work/$f.py" <<PY
import numpy as np
a = np.loadtxt('$work/$f.txt', dtype=np.float32)
PY
done

# one CLOCK command...: one run's cpu (user + system) or wall seconds.
one() {
  local clock=$1
  shift
  /usr/bin/time -o "$work/time" -f '%U %S %e' "$@" > /dev/null 2>&1
  python3 -c "u, s, e = map(float, open('$work/time').read().split()); print(u + s if '$clock' == 'cpu' else e)"
}
median() { python3 -c "import statistics, sys; print('%.3f' % statistics.median(map(float, sys.argv[1:])))" "$@"; }

printf '%-26s %-5s %9s %9s %9s %7s %7s\n' "10^6 x 3 FLOAT" clock jix other numpy ratio other/np
echo "load: $(uptime | sed 's/.*load average: //')"
for f in free fixed; do
  for clock in cpu wall; do
    j=() o=() p=()
    for _ in 1 2 3 4 5; do
      j+=("$(python3 -c "print(max(0.0, $(one $clock "$jix" -quiet "$work/$f.pro") - $(one $clock "$jix" -quiet "$work/empty.pro")))")")
      if [ -n "$other" ]; then
        o+=("$(python3 -c "print(max(0.0, $(one $clock "$other" -quiet "$work/$f.pro") - $(one $clock "$other" -quiet "$work/empty.pro")))")")
      fi
      p+=("$(python3 -c "print(max(0.0, $(one $clock $npy "$work/$f.py") - $(one $clock $npy "$work/empty.py")))")")
    done
    jm=$(median "${j[@]}")
    pm=$(median "${p[@]}")
    om=-
    orat=-
    if [ -n "$other" ]; then
      om=$(median "${o[@]}")
      orat=$(python3 -c "print('%.2f' % ($om / $pm))")
    fi
    label="READF $f / loadtxt"
    printf '%-26s %-5s %9s %9s %9s %7s %7s\n' "$label" "$clock" "$jm" "$om" "$pm" \
      "$(python3 -c "print('%.2f' % ($jm / $pm))")" "$orat"
  done
done
echo "load: $(uptime | sed 's/.*load average: //')"
