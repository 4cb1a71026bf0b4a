# What ps_plot_bench.sh and z_plot_bench.sh share, sourced by them with
# their arguments ([jix [before]] [ROUNDS]): jix, before (an older jix, or
# empty), rounds, npy (the python3 of matplotlib, installed when missing),
# work (a folder of the run, removed at the end), and the data both sides
# plot (data for jix, py_head for matplotlib: 10^6 points of a wave times
# random numbers). The scripts then write the programs
# $work/base.pro and $work/plot.pro (jix: the data alone, the data and the
# PLOT) and $work/base.py and $work/plot.py (matplotlib, taking "default" for
# its default settings or "all" to draw every segment). plot_rounds then
# runs every kind once a round, ROUNDS rounds, each run timed in processor
# time (user and system), into $work/KIND_base and $work/KIND_plot for the
# kinds jix, old (the older jix), mpl (matplotlib's default) and all
# (matplotlib drawing every segment); load0 holds the load before the
# first. drawing KIND gives the median of its plotting runs less that of its
# base runs.

jix="${1:-$root/build/bin/jix}"
before="${2:-}"
rounds="${3:-9}"
npy=/usr/bin/python3
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_plot_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

if ! "$npy" -c 'import matplotlib' 2> /dev/null; then
  echo "installing python3-matplotlib for the peer" >&2
  apt-get install -y python3-matplotlib > /dev/null 2>&1 || true
fi

data='n = 1000000L
x = findgen(n)
y = sin(x / 1000.) * randomu(1, n)'
py_data='n = 1000000
x = np.arange(n, dtype=np.float32)
y = (np.sin(x / 1000.) * np.random.default_rng(1).random(n)).astype(np.float32)'

# py_head BACKEND: the start of a matplotlib program drawing with that back
# end, its simplification as its first argument asks, and the data.
py_head() {
  printf 'import sys, numpy as np, matplotlib\nmatplotlib.use("%s")\nimport matplotlib.pyplot as plt\n' "$1"
  printf 'matplotlib.rcParams["path.simplify"] = sys.argv[1] == "default"\n%s\n' "$py_data"
}

# cpu COMMAND...: user + system seconds of one run.
cpu() {
  /usr/bin/time -o "$work/time" -f '%U %S' "$@" > /dev/null 2>&1
  awk '{ printf "%.3f\n", $1 + $2 }' "$work/time"
}

plot_rounds() {
  local kinds=(jix mpl all) k r
  [ -n "$before" ] && kinds+=(old)
  for k in "${kinds[@]}"; do : > "$work/${k}_base"; : > "$work/${k}_plot"; done
  load0="$(uptime)"
  for ((r = 0; r < rounds; r++)); do
    cpu "$jix" -quiet "$work/base.pro" >> "$work/jix_base"
    cpu "$jix" -quiet "$work/plot.pro" >> "$work/jix_plot"
    if [ -n "$before" ]; then
      cpu "$before" -quiet "$work/base.pro" >> "$work/old_base"
      cpu "$before" -quiet "$work/plot.pro" >> "$work/old_plot"
    fi
    cpu "$npy" "$work/base.py" default >> "$work/mpl_base"
    cpu "$npy" "$work/plot.py" default >> "$work/mpl_plot"
    cpu "$npy" "$work/base.py" all >> "$work/all_base"
    cpu "$npy" "$work/plot.py" all >> "$work/all_plot"
  done
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
drawing() { "$npy" -c "print('%.3f' % max($(median "$work/$1_plot") - $(median "$work/$1_base"), 0.0))"; }
# The lines that open the report: the load before and after, matplotlib's
# version and the rounds.
plot_header() {
  echo "load before: $load0"
  echo "load after:  $(uptime)"
  echo "matplotlib $("$npy" -c 'import matplotlib; print(matplotlib.__version__)'), $rounds rounds"
}
