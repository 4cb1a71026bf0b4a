#!/usr/bin/env bash
# SAVE and RESTORE of a 10^8-element DOUBLE array (800 MB) beside numpy.save
# and numpy.load of the same array, in processor seconds (user and system,
# best of three), each less a process that only makes the array (SAVE) or
# does nothing (RESTORE), and in wall-clock seconds. The files go to a folder
# of the script's own below TMPDIR.
#
#     benchmarks/files_bench.sh [build/bin/jix]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jix="${1:-$root/build/bin/jix}"
npy=/usr/bin/python3
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_files_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# best_of CLOCK command...: the least of three runs, CLOCK cpu (user +
# system) or wall.
best_of() {
  local clock=$1 best="" t
  shift
  for _ in 1 2 3; do
    /usr/bin/time -o "$work/time" -f '%U %S %e' "$@" > /dev/null 2>&1
    t=$(python3 -c "u, s, e = map(float, open('$work/time').read().split()); print(u + s if '$clock' == 'cpu' else e)")
    best=$(python3 -c "print(min(float('${best:-1e9}'), $t))")
  done
  echo "$best"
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
  local clock j p
  for clock in cpu wall; do
    j=$(python3 -c "print('%.3f' % max(0.0, $(best_of $clock "$jix" -quiet "$2") - $(best_of $clock "$jix" -quiet "$3")))")
    p=$(python3 -c "print('%.3f' % max(0.0, $(best_of $clock $npy "$4") - $(best_of $clock $npy "$5")))")
    printf '%-36s %-5s %9s s %9s s %7s\n' "$1" "$clock" "$j" "$p" "$(python3 -c "print('%.2f' % ($j / $p if $p > 0 else float('nan')))")"
  done
}
printf '%-36s %-5s %11s %11s %7s\n' "10^8 DOUBLE (800 MB)" "clock" "jix" "numpy" "ratio"
"$jix" -quiet "$work/save.pro" > /dev/null 2>&1
$npy "$work/save.py"
row "SAVE / numpy.save" "$work/save.pro" "$work/make.pro" "$work/save.py" "$work/make.py"
row "RESTORE / numpy.load" "$work/restore.pro" "$work/empty.pro" "$work/load.py" "$work/empty.py"
