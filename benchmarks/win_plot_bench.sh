#!/usr/bin/env bash
# The cost of one PLOT (a 200-point curve with its axes and labels) into a
# 400 x 300 window of the screen device, beside the same PLOT into a pixmap
# of that size, on a virtual X server of the run's own (Xvfb, on a display
# no other run uses). A program draws N frames in a loop without pauses;
# each figure is the median over ROUNDS runs of (time of the run with N
# frames − time of the run with none) / N, in processor time (user and
# system of the jix process) and in wall time. With a second jix (the build
# before a change) the same rounds time it too, interleaved with the first.
#
#     benchmarks/win_plot_bench.sh [build/bin/jix [before/bin/jix]] [ROUNDS] [N]
# Not run by the test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jix="${1:-$root/build/bin/jix}"
before="${2:-}"
rounds="${3:-7}"
frames="${4:-1000}"
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_win_plot_bench.XXXXXX")"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2> /dev/null && wait "$server" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
server=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
unset JIX_DEVICE JIX_WINDOW_SYSTEM WAYLAND_DISPLAY

# program KIND N: N frames into a window (KIND window) or a pixmap.
program() {
  local target="window, 0, xsize=400, ysize=300"
  [ "$1" = pixmap ] && target="$target, /pixmap"
  printf "set_plot, 'WIN'\n%s\nx = findgen(200) / 10\nfor it = 0L, %d - 1 do plot, sin(x + it * 0.05), yrange=[-1, 1]\nend\n" \
    "$target" "$2"
}
for kind in window pixmap; do
  program "$kind" 0 > "$work/${kind}_0.pro"
  program "$kind" "$frames" > "$work/${kind}_n.pro"
done

# timed JIX FILE: "cpu wall" seconds of one run.
timed() {
  /usr/bin/time -o "$work/time" -f '%U %S %e' "$1" -quiet "$2" > /dev/null 2>&1
  awk '{ printf "%.4f %.4f\n", $1 + $2, $3 }' "$work/time"
}

builds=(new)
[ -n "$before" ] && builds+=(old)
for b in "${builds[@]}"; do
  for kind in window pixmap; do : > "$work/${b}_${kind}"; done
done
load0="$(uptime)"
for ((r = 0; r < rounds; r++)); do
  for b in "${builds[@]}"; do
    exe="$jix"
    [ "$b" = old ] && exe="$before"
    for kind in window pixmap; do
      read -r c0 w0 < <(timed "$exe" "$work/${kind}_0.pro")
      read -r cn wn < <(timed "$exe" "$work/${kind}_n.pro")
      awk -v c0="$c0" -v w0="$w0" -v cn="$cn" -v wn="$wn" -v n="$frames" \
        'BEGIN { printf "%.4f %.4f\n", (cn - c0) / n * 1000, (wn - w0) / n * 1000 }' >> "$work/${b}_${kind}"
    done
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "load before: $load0"
echo "load after:  $(uptime)"
echo "$rounds rounds of $frames frames each"
printf '%-28s %14s %14s\n' "one PLOT (ms)" "processor" "wall"
for b in "${builds[@]}"; do
  for kind in window pixmap; do
    label="$kind"
    [ "$b" = old ] && label="$kind, before"
    printf '%-28s %14s %14s\n' "$label" "$(cut -d' ' -f1 "$work/${b}_${kind}" | median)" \
      "$(cut -d' ' -f2 "$work/${b}_${kind}" | median)"
  done
done
