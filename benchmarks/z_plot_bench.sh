#!/usr/bin/env bash
# PLOT of 10^6 points into the Z buffer (640 x 480, the device's default),
# beside matplotlib's Agg back end (Debian's python3-matplotlib, installed
# here when missing) drawing the same line into a canvas of the same size
# (6.4 x 4.8 inches at 100 dots per inch), once with its default settings
# (which simplify a path of many points before drawing it) and once drawing
# every segment (path.simplify off). Two data sets, each reported on its
# own: the noisy wave of plot_bench_rounds.sh (sin(x/1000.) times random
# numbers, which simplification can hardly shorten) and the smooth curve
# sin(x/1000.) alone (which it shortens to a few points a pixel column).
# Each figure is the processor time (user and system) of the drawing: the
# median of the runs of a process that makes the data and draws it, less the
# median of one that only makes the data (and, for matplotlib, imports it and
# makes the figure). The runs of every kind are interleaved, so that a load
# coming and going on the machine falls on all of them alike. With a second
# jix (the build before a change) it is timed the same way, in the same
# rounds, and the two pictures (TVRD) are compared.
#
#     benchmarks/z_plot_bench.sh [build/bin/jix [before/bin/jix]] [ROUNDS]
# Not run by the test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/benchmarks/plot_bench_rounds.sh"

# one_data LABEL: the programs of the data in $data and $py_data, their
# rounds and their rows.
one_data() {
  printf "set_plot, 'z'\n%s\nend\n" "$data" > "$work/base.pro"
  printf "set_plot, 'z'\n%s\nplot, x, y\nend\n" "$data" > "$work/plot.pro"
  printf "set_plot, 'z'\n%s\nplot, x, y\nopenw, 1, '%s/picture.raw'\nwriteu, 1, tvrd()\nclose, 1\nend\n" "$data" "$work" \
    > "$work/picture.pro"
  { py_head Agg; printf 'fig = plt.figure(figsize=(6.4, 4.8), dpi=100)\n'; } > "$work/base.py"
  { cat "$work/base.py"; printf 'plt.plot(x, y)\nfig.canvas.draw()\n'; } > "$work/plot.py"

  plot_rounds
  local def all new
  def=$(drawing mpl)
  all=$(drawing all)
  new=$(drawing jix)
  plot_header
  printf '%-46s %8s %12s %12s\n' "PLOT of 10^6 points ($1)" "cpu (s)" "vs default" "vs every seg"
  row() {
    printf '%-46s %8s %12s %12s\n' "$1" "$2" "$("$npy" -c "print('%.2f' % ($2 / $def))")" \
      "$("$npy" -c "print('%.3f' % ($2 / $all))")"
  }
  row "matplotlib Agg, default settings (peer)" "$def"
  row "matplotlib Agg, every segment (peer)" "$all"
  row "jix, Z buffer" "$new"
  if [ -n "$before" ]; then
    row "jix before, Z buffer" "$(drawing old)"
    "$jix" -quiet "$work/picture.pro" > /dev/null 2>&1
    mv "$work/picture.raw" "$work/new.raw"
    "$before" -quiet "$work/picture.pro" > /dev/null 2>&1
    if [ -s "$work/new.raw" ] && cmp -s "$work/new.raw" "$work/picture.raw"; then
      echo "pictures (TVRD): the same pixels before and after"
    else
      echo "pictures (TVRD): DIFFER before and after"
    fi
  fi
}

one_data "noisy: sin(x/1000.) * randomu"
data='n = 1000000L
x = findgen(n)
y = sin(x / 1000.)'
py_data='n = 1000000
x = np.arange(n, dtype=np.float32)
y = np.sin(x / np.float32(1000.))'
echo
one_data "smooth: sin(x/1000.)"
echo "target: jix at most 0.50 of matplotlib's default"
