#!/usr/bin/env bash
# SAVE and RESTORE of a 10^8-element DOUBLE array (800 MB) beside numpy.save
# and numpy.load of the same array, in processor seconds (user and system)
# and wall-clock seconds, medians of five interleaved runs, each less a
# process that only makes the array (SAVE) or does nothing (RESTORE). With a
# second jix program (for example the build before a change), its figures
# are measured in the same rounds. The files go to a folder of the script's
# own below TMPDIR.
#
#     benchmarks/files_bench.sh [build/bin/jix [other/bin/jix]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jix="${1:-$root/build/bin/jix}"
other="${2:-}"
npy=/usr/bin/python3
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_files_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# one CLOCK command...: one run's cpu (user + system) or wall seconds.
one() {
  local clock=$1
  shift
  /usr/bin/time -o "$work/time" -f '%U %S %e' "$@" > /dev/null 2>&1
  python3 -c "u, s, e = map(float, open('$work/time').read().split()[-3:]); print(u + s if '$clock' == 'cpu' else e)"
}
median() { python3 -c "import statistics, sys; print('%.3f' % statistics.median(map(float, sys.argv[1:])))" "$@"; }
# less CLOCK program baseline command...: one run of command with program,
# less one with baseline.
less() {
  local clock=$1 prog=$2 base=$3
  shift 3
  python3 -c "print(max(0.0, $(one $clock "$@" "$prog") - $(one $clock "$@" "$base")))"
}

cat > "$work/make.pro" <<PRO
a = dindgen(100000000L)
end
PRO
cat > "$work/save.pro" <<PRO
a = dindgen(100000000L)
save, a, filename='$work/a.sav'
end
PRO
cat > "$work/restore.pro" <<PRO
restore, '$work/a.sav'
end
PRO
cat > "$work/empty.pro" <<PRO
end
PRO
cat > "$work/make.py" <<PY
import numpy as np
a = np.arange(100000000, dtype=np.float64)
PY
cat > "$work/save.py" <<PY
import numpy as np
a = np.arange(100000000, dtype=np.float64)
np.save('$work/a.npy', a)
PY
cat > "$work/load.py" <<PY
import numpy as np
a = np.load('$work/a.npy')
PY
cat > "$work/empty.py" <<PY
import numpy as np
PY

row() {  # label jix-program jix-baseline python-program python-baseline
  local clock j o p jm om pm orat
  for clock in cpu wall; do
    j=() o=() p=()
    for _ in 1 2 3 4 5; do
      j+=("$(less $clock "$2" "$3" "$jix" -quiet)")
      if [ -n "$other" ]; then o+=("$(less $clock "$2" "$3" "$other" -quiet)"); fi
      p+=("$(less $clock "$4" "$5" $npy)")
    done
    jm=$(median "${j[@]}")
    pm=$(median "${p[@]}")
    om=- orat=-
    if [ -n "$other" ]; then
      om=$(median "${o[@]}")
      orat=$(python3 -c "print('%.2f' % ($om / $pm if $pm > 0 else float('nan')))")
    fi
    printf '%-24s %-5s %9s %9s %9s %7s %8s\n' "$1" "$clock" "$jm" "$om" "$pm" \
      "$(python3 -c "print('%.2f' % ($jm / $pm if $pm > 0 else float('nan')))")" "$orat"
  done
}
printf '%-24s %-5s %9s %9s %9s %7s %8s\n' "10^8 DOUBLE (800 MB)" clock jix other numpy ratio other/np
echo "load: $(uptime | sed 's/.*load average: //')"
"$jix" -quiet "$work/save.pro" > /dev/null 2>&1
$npy "$work/save.py"
# RESTORE first, once the two files are on the disk: the SAVE runs leave
# gigabytes to write back, which would be charged to whatever runs next.
sync "$work/a.sav" "$work/a.npy"
row "RESTORE / numpy.load" "$work/restore.pro" "$work/empty.pro" "$work/load.py" "$work/empty.py"
row "SAVE / numpy.save" "$work/save.pro" "$work/make.pro" "$work/save.py" "$work/make.py"
echo "load: $(uptime | sed 's/.*load average: //')"
