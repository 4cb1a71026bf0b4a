#!/usr/bin/env bash
# Start-up of a fresh jix printing one value (jix -quiet), without a display
# and with an X display reachable (a virtual X server of the script's own,
# Xvfb -displayfd), beside a fresh python3 (Debian's /usr/bin/python3)
# printing one value (python3 -c 'print(1)'), in processor time (task-clock:
# user and system) and wall time, as perf stat measures them (Debian's
# linux-perf, installed here when missing). The runs are interleaved: ROUNDS
# rounds, each running every case a few times; the figure of a case is the
# median of its rounds, and its ratio to python3 the median of the ratios of
# the rounds. With a second jix (the build before a change) both are timed
# in the same rounds.
#
#     benchmarks/startup_bench.sh [build/bin/jix [before/bin/jix]] [ROUNDS]
# Not run by the test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jix="${1:-$root/build/bin/jix}"
before="${2:-}"
rounds="${3:-15}"
per_round=4
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_startup_bench.XXXXXX")"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if ! command -v perf > /dev/null; then
  echo "installing linux-perf for the measurements" >&2
  apt-get install -y linux-perf > /dev/null 2>&1 || true
fi
printf 'print, 1\n' > "$work/one.pro"

xdisplay=""
if command -v Xvfb > /dev/null; then
  exec 8< <(Xvfb -displayfd 9 -noreset -screen 0 1280x1024x24 -nolisten tcp 9>&1 2> /dev/null & echo "pid $!")
  read -r _ xvfb_pid <&8
  read -r xdisplay <&8 || xdisplay=""
fi

# measure NAME DISPLAY COMMAND...: one round of the case, appended to
# $work/NAME as "task-clock-ms wall-ms".
measure() {
  local name=$1 display=$2
  shift 2
  env -u WAYLAND_DISPLAY DISPLAY="$display" perf stat -x, -r "$per_round" -e task-clock -o "$work/stat" \
    "$@" > /dev/null 2>&1
  local cpu
  cpu=$(awk -F, '/task-clock/ { print $1 }' "$work/stat")
  # perf stat -x does not print the elapsed time: take it from a timed run.
  local t0 t1
  t0=$(date +%s%N)
  env -u WAYLAND_DISPLAY DISPLAY="$display" "$@" > /dev/null 2>&1
  t1=$(date +%s%N)
  echo "$cpu $(((t1 - t0) / 1000))" | awk '{ printf "%.2f %.2f\n", $1, $2 / 1000 }' >> "$work/$name"
}

python=/usr/bin/python3
cases=("new_none" "new_x" "python")
[ -n "$before" ] && cases+=("old_none" "old_x")
for c in "${cases[@]}"; do : > "$work/$c"; done
load0="$(uptime)"
for ((r = 0; r < rounds; r++)); do
  measure python "" "$python" -c 'print(1)'
  measure new_none "" "$jix" -quiet "$work/one.pro"
  [ -n "$before" ] && measure old_none "" "$before" -quiet "$work/one.pro"
  if [ -n "$xdisplay" ]; then
    measure new_x ":$xdisplay" "$jix" -quiet "$work/one.pro"
    [ -n "$before" ] && measure old_x ":$xdisplay" "$before" -quiet "$work/one.pro"
  fi
done
median() {
  local col=$1 file=$2
  [ -s "$file" ] || { echo "n/a"; return; }
  awk -v c="$col" '{ print $c }' "$file" | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.1f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The median over the rounds of the ratio of column col of name to that of
# python in the same round.
ratio() {
  local col=$1 name=$2
  [ -s "$work/$name" ] || { echo "n/a"; return; }
  paste -d' ' "$work/$name" "$work/python" | awk -v c="$col" '{ print $c / $(c + 2) }' | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.2f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "load before: $load0"
echo "load after:  $(uptime)"
echo "$("$python" --version 2>&1) ($python), $rounds rounds of $per_round runs"
printf '%-40s %10s %10s %12s %12s %12s\n' "start-up, printing one value" "cpu (ms)" "wall (ms)" "cpu vs none" \
  "cpu vs py" "wall vs py"
row() {
  local label=$1 name=$2 none=$3
  local cpu wall ratio="" base
  cpu=$(median 1 "$work/$name")
  wall=$(median 2 "$work/$name")
  base=$(median 1 "$work/$none")
  if [ "$cpu" != "n/a" ] && [ "$base" != "n/a" ]; then ratio=$(awk -v a="$cpu" -v b="$base" 'BEGIN { printf "%.2f", a / b }'); fi
  printf '%-40s %10s %10s %12s %12s %12s\n' "$label" "$cpu" "$wall" "$ratio" "$(ratio 1 "$name")" "$(ratio 2 "$name")"
}
row "python3 -c 'print(1)' (peer)" python python
row "jix, no display" new_none new_none
[ -n "$xdisplay" ] && row "jix, X display reachable" new_x new_none
if [ -n "$before" ]; then
  row "jix before, no display" old_none old_none
  [ -n "$xdisplay" ] && row "jix before, X display reachable" old_x old_none
fi
echo "targets: no display at most 10 ms of processor time; with a display at most 1.3 times that"
