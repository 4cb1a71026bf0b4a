#!/usr/bin/env bash
# PLOT of 10^6 points into a PostScript file, beside matplotlib's PS back
# end (Debian's python3-matplotlib, installed here when missing) drawing the
# same line into its file, once with its default settings (which simplify a
# path of many points before writing it) and once writing every segment
# (path.simplify off). Each figure is the processor time (user and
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
source "$root/benchmarks/plot_bench_rounds.sh"
printf "set_plot, 'ps'\ndevice, filename='%s/base.ps'\n%s\ndevice, /close_file\nend\n" "$work" "$data" > "$work/base.pro"
printf "set_plot, 'ps'\ndevice, filename='%s/plot.ps'\n%s\nplot, x, y\ndevice, /close_file\nend\n" "$work" "$data" > "$work/plot.pro"
py_head PS > "$work/base.py"
{ py_head PS; printf 'plt.plot(x, y)\nplt.savefig("%s/plot_mpl_%%s.ps" %% sys.argv[1])\n' "$work"; } > "$work/plot.py"

plot_rounds
mpl=$(drawing mpl)
all=$(drawing all)
new=$(drawing jix)
plot_header
printf '%-44s %8s %11s %13s %10s\n' "PLOT of 10^6 points into PostScript" "cpu (s)" "vs default" "vs every seg" "file (MB)"
row() {
  printf '%-44s %8s %11s %13s %10s\n' "$1" "$2" "$("$npy" -c "print('%.2f' % ($2 / $mpl))")" \
    "$("$npy" -c "print('%.3f' % ($2 / $all))")" \
    "$("$npy" -c "import os; print('%.1f' % (os.path.getsize('$3') / 1e6))")"
}
row "matplotlib PS back end, default (peer)" "$mpl" "$work/plot_mpl_default.ps"
row "matplotlib PS back end, every segment (peer)" "$all" "$work/plot_mpl_all.ps"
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
echo "target: jix at most 0.70 of matplotlib's default"
