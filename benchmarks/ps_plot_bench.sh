#!/usr/bin/env bash
# PLOT of 10^6 points into a PostScript file, beside matplotlib's PS back
# end (Debian's python3-matplotlib, installed here when missing) drawing the
# same line into its file. Each figure is the processor time (user and
# system) of the drawing: the median of the runs of a process that makes
# the data and draws it, less the median of one that only makes the data
# (and, for matplotlib, imports it). The runs of every kind are interleaved,
# so that a load coming and going on the machine falls on all of them alike.
# With a second jix (the build before a change) it is timed the same way,
# in the same rounds.
#
#     benchmarks/ps_plot_bench.sh [build/bin/jix [before/bin/jix]] [ROUNDS]
# Not run by the test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jix="${1:-$root/build/bin/jix}"
before="${2:-}"
rounds="${3:-9}"
npy=/usr/bin/python3
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_ps_plot_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

if ! "$npy" -c 'import matplotlib' 2> /dev/null; then
  echo "installing python3-matplotlib for the peer" >&2
  apt-get install -y python3-matplotlib > /dev/null 2>&1 || true
fi

data='n = 1000000L
x = findgen(n)
y = sin(x / 1000.) * randomu(1, n)'
printf "set_plot, 'ps'\ndevice, filename='%s/base.ps'\n%s\ndevice, /close_file\nend\n" "$work" "$data" > "$work/base.pro"
printf "set_plot, 'ps'\ndevice, filename='%s/plot.ps'\n%s\nplot, x, y\ndevice, /close_file\nend\n" "$work" "$data" > "$work/plot.pro"
py_data='import numpy as np, matplotlib
matplotlib.use("PS")
import matplotlib.pyplot as plt
n = 1000000
x = np.arange(n, dtype=np.float32)
y = (np.sin(x / 1000.) * np.random.default_rng(1).random(n)).astype(np.float32)'
printf '%s\n' "$py_data" > "$work/base.py"
printf '%s\nplt.plot(x, y)\nplt.savefig("%s/plot_mpl.ps")\n' "$py_data" "$work" > "$work/plot.py"

# cpu COMMAND...: user + system seconds of one run.
cpu() {
  /usr/bin/time -o "$work/time" -f '%U %S' "$@" > /dev/null 2>&1
  awk '{ printf "%.3f\n", $1 + $2 }' "$work/time"
}

kinds=(jix_base jix_plot mpl_base mpl_plot)
[ -n "$before" ] && kinds+=(old_base old_plot)
for k in "${kinds[@]}"; do : > "$work/$k"; done
for ((r = 0; r < rounds; r++)); do
  cpu "$jix" -quiet "$work/base.pro" >> "$work/jix_base"
  cpu "$jix" -quiet "$work/plot.pro" >> "$work/jix_plot"
  if [ -n "$before" ]; then
    cpu "$before" -quiet "$work/base.pro" >> "$work/old_base"
    cpu "$before" -quiet "$work/plot.pro" >> "$work/old_plot"
  fi
  cpu "$npy" "$work/base.py" >> "$work/mpl_base"
  cpu "$npy" "$work/plot.py" >> "$work/mpl_plot"
done
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
drawing() { python3 -c "print('%.3f' % max($(median "$work/$1_plot") - $(median "$work/$1_base"), 0.0))"; }
mpl=$(drawing mpl)
new=$(drawing jix)
echo "load: $(uptime)"
printf '%-44s %8s %8s %10s\n' "PLOT of 10^6 points into PostScript" "cpu (s)" "vs peer" "file (MB)"
row() {
  printf '%-44s %8s %8s %10s\n' "$1" "$2" "$(python3 -c "print('%.2f' % ($2 / $mpl))")" \
    "$(python3 -c "import os; print('%.1f' % (os.path.getsize('$3') / 1e6))")"
}
row "matplotlib PS back end (peer)" "$mpl" "$work/plot_mpl.ps"
row "jix" "$new" "$work/plot.ps"
if [ -n "$before" ]; then
  cp "$work/plot.ps" "$work/plot_new.ps"
  "$before" -quiet "$work/plot.pro" > /dev/null 2>&1
  row "jix before" "$(drawing old)" "$work/plot.ps"
  # The two files differ at most in their creation lines.
  if cmp -s <(grep -av '^%%Creat' "$work/plot.ps") <(grep -av '^%%Creat' "$work/plot_new.ps"); then
    echo "files: the same bytes before and after"
  else
    echo "files: DIFFER before and after"
  fi
fi
echo "target: jix at most 0.70 of the peer"
