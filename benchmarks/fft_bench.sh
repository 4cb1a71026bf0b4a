#!/usr/bin/env bash
# FFT through the jix program beside numpy.fft, as a user calls it: a fresh
# result from an argument that is kept (1000 x 1000 DCOMPLEX, 1024 x 1024
# COMPLEX, 2^20 DCOMPLEX and the prime length 1009, forward, divided by N,
# on one thread), in
# milliseconds per call: the wall time of a process making N calls less that
# of the same process making none, the least of five runs of each, the runs
# of the programs interleaved. FFTW's figures for the same shapes come from
# jix_benchmarks (fft_bench.cpp).
#
#     benchmarks/fft_bench.sh [build/bin/jix ...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -gt 0 ] || set -- "$root/build/bin/jix"
npy=/usr/bin/python3
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_fft_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# name | jix make | numpy make | numpy function | jix calls | numpy calls
cases=(
  "dcomplex_1000x1000|dcomplex(randomu(seed, 1000, 1000), randomu(seed, 1000, 1000))|(r.random((1000, 1000)) + 1j * r.random((1000, 1000)))|fft2|20|20"
  "complex_1024x1024|complex(randomu(seed, 1024, 1024), randomu(seed, 1024, 1024))|(r.random((1024, 1024)) + 1j * r.random((1024, 1024))).astype(np.complex64)|fft2|20|20"
  "dcomplex_2p20|dcomplex(randomu(seed, 1048576L), randomu(seed, 1048576L))|(r.random(1 << 20) + 1j * r.random(1 << 20))|fft|20|20"
  "dcomplex_1009|dcomplex(randomu(seed, 1009), randomu(seed, 1009))|(r.random(1009) + 1j * r.random(1009))|fft|4000|40000"
)

wall() {
  local best=1e9 t
  for _ in 1 2 3 4 5; do
    /usr/bin/time -o "$work/time" -f '%e' "$@" > /dev/null 2>&1 < /dev/null
    t=$(cat "$work/time")
    best=$($npy -c "print(min($best, $t))")
  done
  echo "$best"
}

echo "load: $(uptime)"
for c in "${cases[@]}"; do
  IFS='|' read -r name jmake nmake fn jcalls ncalls <<< "$c"
  for k in 0 "$jcalls"; do
    printf 'seed = 5L\na = %s\nfor i = 1L, %s do f = fft(a, /tpool_nothread)\nend\n' "$jmake" "$k" > "$work/j$k.pro"
  done
  for k in 0 "$ncalls"; do
    printf 'import numpy as np\nr = np.random.default_rng(5)\na = %s\nfor i in range(%s): f = np.fft.%s(a, norm="forward")\n' \
      "$nmake" "$k" "$fn" > "$work/n$k.py"
  done
  line="$name:"
  for prog in "$@"; do
    t1=$(wall "$prog" -quiet "$work/j$jcalls.pro"); t0=$(wall "$prog" -quiet "$work/j0.pro")
    line="$line  $prog $($npy -c "print('%.3f' % (($t1 - $t0) * 1000 / $jcalls))") ms"
  done
  t1=$(wall $npy "$work/n$ncalls.py"); t0=$(wall $npy "$work/n0.py")
  echo "$line  numpy $($npy -c "print('%.3f' % (($t1 - $t0) * 1000 / $ncalls))") ms"
done
