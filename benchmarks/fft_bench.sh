#!/usr/bin/env bash
# FFT through the jix program beside numpy.fft and the optimised FFTW
# library (Debian's libfftw3-dev; a small program of this script's own,
# compiled here), all in the same run: a fresh result from an argument that
# is kept (1000 x 1000 DCOMPLEX, 1024 x 1024 COMPLEX, 2^20 DCOMPLEX, the
# prime length 1009, and the large primes 10,007, 100,003 and 1,000,003 in
# DCOMPLEX and COMPLEX, forward, on one thread; jix and numpy divide by N,
# FFTW does not), in milliseconds per call: the wall time of a process making N
# calls less that of the same process making none, the least of ROUNDS runs
# of each. FFTW is planned as its users plan a transform they run many
# times: FFTW_MEASURE, out of place into an array kept from call to call,
# with the wisdom kept in a file of this run, which a first run of each shape
# makes so that the timed runs do not pay for the measuring. The runs of the
# programs are interleaved, round after round; the ratios are those of the
# least times. numpy transforms COMPLEX data in double precision, as it
# does every input. JIX_FFT_BENCH_CASES, a regular expression, picks the cases
# by name (all when unset).
#
#     benchmarks/fft_bench.sh [build/bin/jix ...] [ROUNDS]
#     JIX_FFT_BENCH_CASES='_1000*[37]$' benchmarks/fft_bench.sh
# Not run by the test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds=5
if [ $# -gt 0 ] && [[ "${!#}" =~ ^[0-9]+$ ]]; then
  rounds="${!#}"
  set -- "${@:1:$#-1}"
fi
[ $# -gt 0 ] || set -- "$root/build/bin/jix"
npy=/usr/bin/python3
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_fft_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cat > "$work/fftw_case.c" <<'C'
#include <fftw3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* fftw_case NAME CALLS WISDOM: plans the transform of shape NAME (as the
   script names them) and runs it CALLS times; fftw_case version prints the
   library's version. */
int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "version") == 0) {
    puts(fftw_version);
    return 0;
  }
  if (argc != 4) return 2;
  const char *name = argv[1];
  const long calls = atol(argv[2]);
  char wisdom_f[4096];
  snprintf(wisdom_f, sizeof wisdom_f, "%sf", argv[3]);
  int dims[2], rank = 1;
  const int single = strncmp(name, "complex_", 8) == 0;
  if (strstr(name, "1000x1000")) rank = 2, dims[0] = dims[1] = 1000;
  else if (strstr(name, "1024x1024")) rank = 2, dims[0] = dims[1] = 1024;
  else if (strstr(name, "2p20")) dims[0] = 1 << 20;
  else dims[0] = atoi(strrchr(name, '_') + 1);
  const size_t n = (size_t)dims[0] * (rank == 2 ? (size_t)dims[1] : 1);
  srand48(5);
  if (single) {
    fftwf_import_wisdom_from_filename(wisdom_f);
    fftwf_complex *in = fftwf_alloc_complex(n), *out = fftwf_alloc_complex(n);
    fftwf_plan p = fftwf_plan_dft(rank, dims, in, out, FFTW_FORWARD, FFTW_MEASURE);
    fftwf_export_wisdom_to_filename(wisdom_f);
    for (size_t i = 0; i < n; i++) in[i][0] = (float)drand48(), in[i][1] = (float)drand48();
    for (long c = 0; c < calls; c++) fftwf_execute(p);
    printf("%g\n", out[n / 3][0]);
  } else {
    fftw_import_wisdom_from_filename(argv[3]);
    fftw_complex *in = fftw_alloc_complex(n), *out = fftw_alloc_complex(n);
    fftw_plan p = fftw_plan_dft(rank, dims, in, out, FFTW_FORWARD, FFTW_MEASURE);
    fftw_export_wisdom_to_filename(argv[3]);
    for (size_t i = 0; i < n; i++) in[i][0] = drand48(), in[i][1] = drand48();
    for (long c = 0; c < calls; c++) fftw_execute(p);
    printf("%g\n", out[n / 3][0]);
  }
  return 0;
}
C
cc -O2 -o "$work/fftw_case" "$work/fftw_case.c" -lfftw3 -lfftw3f

# name | jix make | numpy make | numpy function | jix calls | numpy calls | FFTW calls
cases=(
  "dcomplex_1000x1000|dcomplex(randomu(seed, 1000, 1000), randomu(seed, 1000, 1000))|(r.random((1000, 1000)) + 1j * r.random((1000, 1000)))|fft2|20|20|40"
  "complex_1024x1024|complex(randomu(seed, 1024, 1024), randomu(seed, 1024, 1024))|(r.random((1024, 1024)) + 1j * r.random((1024, 1024))).astype(np.complex64)|fft2|20|20|40"
  "dcomplex_2p20|dcomplex(randomu(seed, 1048576L), randomu(seed, 1048576L))|(r.random(1 << 20) + 1j * r.random(1 << 20))|fft|20|20|40"
  "dcomplex_1009|dcomplex(randomu(seed, 1009), randomu(seed, 1009))|(r.random(1009) + 1j * r.random(1009))|fft|4000|40000|200000"
)
# The large primes, in both precisions.
for n in 10007 100003 1000003; do
  k=$((4000000 / n))
  cases+=("dcomplex_$n|dcomplex(randomu(seed, ${n}L), randomu(seed, ${n}L))|(r.random($n) + 1j * r.random($n))|fft|$k|$k|$((10 * k))")
  cases+=("complex_$n|complex(randomu(seed, ${n}L), randomu(seed, ${n}L))|(r.random($n) + 1j * r.random($n)).astype(np.complex64)|fft|$k|$k|$((10 * k))")
done

# seconds COMMAND...: wall-clock seconds of one run.
seconds() {
  /usr/bin/time -o "$work/time" -f '%e' "$@" > /dev/null 2>&1 < /dev/null
  cat "$work/time"
}
least() { sort -g "$1" | head -1; }

load0="$(uptime)"
results=()
for c in "${cases[@]}"; do
  IFS='|' read -r name jmake nmake fn jcalls ncalls wcalls <<< "$c"
  [[ -z "${JIX_FFT_BENCH_CASES:-}" || "$name" =~ $JIX_FFT_BENCH_CASES ]] || continue
  for k in 0 "$jcalls"; do
    printf 'seed = 5L\na = %s\nfor i = 1L, %s do f = fft(a, /tpool_nothread)\nend\n' "$jmake" "$k" > "$work/j$k.pro"
  done
  for k in 0 "$ncalls"; do
    printf 'import numpy as np\nr = np.random.default_rng(5)\na = %s\nfor i in range(%s): f = np.fft.%s(a, norm="forward")\n' \
      "$nmake" "$k" "$fn" > "$work/n$k.py"
  done
  "$work/fftw_case" "$name" 0 "$work/wisdom" > /dev/null  # plans once, into the wisdom
  : > "$work/fftw1"; : > "$work/fftw0"; : > "$work/np1"; : > "$work/np0"
  for ((p = 1; p <= $#; p++)); do : > "$work/j${p}_1"; : > "$work/j${p}_0"; done
  for ((r = 0; r < rounds; r++)); do
    for ((p = 1; p <= $#; p++)); do
      prog="${!p}"
      seconds "$prog" -quiet "$work/j$jcalls.pro" >> "$work/j${p}_1"
      seconds "$prog" -quiet "$work/j0.pro" >> "$work/j${p}_0"
    done
    seconds $npy "$work/n$ncalls.py" >> "$work/np1"
    seconds $npy "$work/n0.py" >> "$work/np0"
    seconds "$work/fftw_case" "$name" "$wcalls" "$work/wisdom" >> "$work/fftw1"
    seconds "$work/fftw_case" "$name" 0 "$work/wisdom" >> "$work/fftw0"
  done
  per_call() { $npy -c "print('%.3f' % (($(least "$1") - $(least "$2")) * 1000 / $3))"; }
  w=$(per_call "$work/fftw1" "$work/fftw0" "$wcalls")
  np=$(per_call "$work/np1" "$work/np0" "$ncalls")
  line=$(printf '%-20s FFTW %8s ms  numpy %8s ms' "$name" "$w" "$np")
  for ((p = 1; p <= $#; p++)); do
    j=$(per_call "$work/j${p}_1" "$work/j${p}_0" "$jcalls")
    line="$line$(printf '  jix%s %8s ms (%s FFTW, %s numpy)' "$([ "$p" -gt 1 ] && echo "#$p")" "$j" \
      "$($npy -c "print('%.2fx' % ($j / $w))")" "$($npy -c "print('%.2fx' % ($j / $np))")")"
  done
  results+=("$line")
done
echo "load before: $load0"
echo "load after:  $(uptime)"
echo "FFTW $("$work/fftw_case" version), numpy $($npy -c 'import numpy; print(numpy.__version__)'), least of $rounds rounds"
for ((p = 1; p <= $#; p++)); do echo "jix$([ "$p" -gt 1 ] && echo "#$p"): ${!p}"; done
printf '%s\n' "${results[@]}"
