#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, address and undefined-
# behaviour sanitizers) into their own build folder and runs each for a
# bounded time over its corpus:
#
#   tests/fuzz/run.sh [seconds] [target...]
#
# seconds: the time for each target (default 60; 0 runs every input of the
# corpus once and fuzzes nothing, a check that the target runs on its seeds); targets: pro, format,
# restore, keys, text, ttfont, viz, jbconfig, qax, url, dicom, ogc, xml,
# shape, shape_write, hdf, hdf_read, hdf_eos, hdf_df, ograph, dgraphics, gmem, menu, console, names, images (default
# all); only the programs of the targets named are built.
# JIX_FUZZ_BUILD_DIR picks the build folder (default build-fuzz-clang),
# JIX_JOBS the parallel compile jobs (default 8), JIX_FUZZ_FORK a number of
# fuzzing processes per target (libFuzzer's fork mode, which goes on after a
# finding and keeps each; default one process, which stops at the first). New
# inputs the fuzzer finds go to a scratch corpus beside the build, not into
# the repository's corpus; crash, timeout and out-of-memory inputs go to
# <build>/findings/<target>/. The exit status is nonzero when a target found
# something.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(pro format restore keys text ttfont viz jbconfig qax url dicom ogc xml shape shape_write hdf hdf_read hdf_eos hdf_df ograph dgraphics gmem menu console names images)
build="${JIX_FUZZ_BUILD_DIR:-$root/build-fuzz-clang}"

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja >/dev/null || exit 1
fi
cmake --build "$build" --target "${targets[@]/#/fuzz_}" -- -j"${JIX_JOBS:-8}" >&2 || exit 1

# Out-of-memory is the interpreter's message, not the fuzzer's finding: the
# sanitizer's allocator refuses blocks over 1 GiB and the core reports that.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=1024:handle_abort=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
for t in "${targets[@]}"; do
  work="$build/work/$t"
  findings="$build/findings/$t"
  mkdir -p "$work/corpus" "$work/run" "$findings"
  dict=()
  [ -f "$here/$t.dict" ] && dict=(-dict="$here/$t.dict")
  # Seeds taken from the language-level suite, listed in <target>_seeds.txt,
  # join the target's own corpus.
  seeds=("$here/corpus/$t")
  if [ -f "$here/${t}_seeds.txt" ]; then
    rm -rf "$work/seeds" && mkdir -p "$work/seeds"
    grep -v '^#' "$here/${t}_seeds.txt" | while read -r rel; do
      cp "$root/tests/pro/$rel" "$work/seeds/${rel//\//_}"
    done
    seeds+=("$work/seeds")
  fi
  # A variable-information record carries a 256-byte value, so the record
  # trees at the nesting limit need longer inputs than the other targets;
  # a WMS layer table grows past its first 2000 layers only in a document
  # of more than 16 KB; an HDF-EOS file carries 32000 bytes of metadata
  # text.
  maxlen=8192
  [ "$t" = qax ] && maxlen=65536
  [ "$t" = ogc ] && maxlen=32768
  [ "$t" = hdf_eos ] && maxlen=65536
  # A document at the XML parser's entity-expansion limit takes seconds under
  # the sanitizers (about a second without them): neither a hang nor a
  # finding.
  timeout=10
  slow=()
  [ "$t" = xml ] && timeout=60 && slow=(-report_slow_units=60)
  fork=()
  [ -n "${JIX_FUZZ_FORK:-}" ] && fork=(-fork="$JIX_FUZZ_FORK" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  limit=(-max_total_time="$seconds")
  [ "$seconds" = 0 ] && limit=(-runs=0)
  stamp="$work/started"
  touch "$stamp"
  echo "== fuzz_$t for ${seconds}s" >&2
  # Run in a scratch folder: programs that call unknown routines look for
  # their files in the current directory.
  (cd "$work/run" && TMPDIR="$work/run" "$build/bin/fuzz_$t" "$work/corpus" "${seeds[@]}" "${dict[@]}" "${fork[@]}" "${slow[@]}" \
      "${limit[@]}" -timeout="$timeout" -rss_limit_mb=4096 -malloc_limit_mb=2048 -max_len="$maxlen" \
      -print_final_stats=1 -artifact_prefix="$findings/" 2>"$work/log.txt")
  rc=$?
  # The allocator's warnings about refused blocks are damaged lengths being
  # refused, as they should be; they are left out of the summary.
  grep -E '^stat::number_of_executed_units|^stat::new_units_added|^==[0-9]+==|^SUMMARY|^artifact_prefix|Test unit written' \
    "$work/log.txt" | grep -v 'failed to allocate' >&2
  # Findings of this run (fork mode reports them without failing).
  found=$(find "$findings" -type f -newer "$stamp" | wc -l)
  if [ $rc -ne 0 ] || [ "$found" -gt 0 ]; then
    echo "fuzz_$t: found a fault (exit $rc); see $work/log.txt and $findings/" >&2
    status=1
  fi
done
exit $status
