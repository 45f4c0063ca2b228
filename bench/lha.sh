#!/bin/bash
# Compression benchmark of the built-in LHA archiver: builds the fixed corpus (make-corpus.sh),
# packs it with lha_bench as the archive command does, checks that lhasa gives every file back
# byte for byte, and measures jlha (Debian's jlha-utils, -lh5-), gzip -9 and xz -9 file by file
# beside it. Prints a table of sizes, ratios and median times.
#
# Usage: bench/lha.sh [BUILD_DIR]      (default: build; configured and built when needed)
# Environment: RUNS (lha_bench runs, default 11), OTHER_RUNS (runs of the other tools, default 3),
#              WORK_DIR (where the corpus and archives go and stay; default a temporary folder,
#              removed at the end).
# Needs: cmake, ninja, imagemagick, lhasa, jlha-utils, gzip, xz-utils, util-linux (taskset).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-11}
other_runs=${OTHER_RUNS:-3}
if [[ -n ${WORK_DIR:-} ]]; then
  work=$WORK_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d -t parvelox-lha-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
corpus=$work/corpus

for tool in lhasa jlha gzip xz taskset sha256sum; do
  command -v "$tool" >/dev/null || { echo "lha.sh: needs $tool" >&2; exit 1; }
done

# --- the benchmark program
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVELOX_BUILD_GUI=OFF >/dev/null
fi
cmake --build "$build" --target lha_bench >/dev/null
bench=$build/bench/lha_bench

# --- the corpus, without its manifest so that only the 140 files are packed
rm -rf "$corpus"
"$here/make-corpus.sh" "$corpus" >/dev/null
(cd "$corpus" && sha256sum --quiet -c MANIFEST.sha256)
mv "$corpus/MANIFEST.sha256" "$work/MANIFEST.sha256"
files=$(find "$corpus" -type f | wc -l)
bytes=$(find "$corpus" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
echo "corpus: $files files, $bytes bytes in $corpus"
if [[ $files != 140 || $bytes != 8182829 ]]; then
  echo "note: not the reference corpus of 140 files and 8,182,829 bytes (other package versions)"
fi

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
now() { date +%s.%N; }

# Runs "$@" $2 times, prints the median wall time in seconds.
timed_median() {
  local count=$1
  shift
  for ((i = 0; i < count; i++)); do
    local start end
    start=$(now)
    "$@" >/dev/null 2>&1
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN {print b - a}'
  done | median
}

# --- lha_bench, on all cores and on one
archive=$work/parvelox.lzh
ours_parallel=$(for ((i = 0; i < runs; i++)); do "$bench" "$archive" "$corpus"; done |
  sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' | median)
ours_single=$(for ((i = 0; i < runs; i++)); do taskset -c 0 "$bench" "$archive" "$corpus"; done |
  sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' | median)
ours_size=$(stat -c %s "$archive")

# --- lhasa gives the corpus back byte for byte
extracted=$work/extracted
rm -rf "$extracted"
mkdir -p "$extracted"
(cd "$extracted" && lhasa xq "$archive")
if diff -r "$corpus" "$extracted" >/dev/null; then
  check="lhasa extracts all $files files byte for byte"
else
  echo "lha.sh: lhasa did not give the corpus back unchanged" >&2
  diff -rq "$corpus" "$extracted" >&2 || true
  exit 1
fi

# --- jlha at -lh5-, header level 2
jlha_archive=$work/jlha.lzh
jlha_pack() {
  rm -f "$jlha_archive"
  # shellcheck disable=SC2035  # the corpus's own folders; a ./ prefix would go into the names
  (cd "$corpus" && jlha aq2o5 "$jlha_archive" *)
}
jlha_time=$(timed_median "$other_runs" jlha_pack)
jlha_size=$(stat -c %s "$jlha_archive")

# --- gzip -9 and xz -9, each file on its own (gzip -n: no name in the header, as it was measured)
per_file_size() { # COMMAND...: total bytes of every file compressed alone
  find "$corpus" -type f -print0 | sort -z | xargs -0 -n1 "$@" | wc -c
}
per_file_pack() { find "$corpus" -type f -print0 | xargs -0 -n1 "$@" >/dev/null; }
gzip_size=$(per_file_size gzip -9nc)
gzip_time=$(timed_median "$other_runs" per_file_pack gzip -9nc)
xz_size=$(per_file_size xz -9c)
xz_time=$(timed_median "$other_runs" per_file_pack xz -9c)

row() { # NAME BYTES SECONDS NOTE
  awk -v name="$1" -v size="$2" -v all="$bytes" -v time="$3" -v note="$4" \
    'BEGIN {printf "%-30s %10d %8.4f %9.3f  %s\n", name, size, size / all, time, note}'
}
echo
printf '%-30s %10s %8s %9s\n' "" "bytes" "ratio" "median s"
row "lha_bench (-lh5-, all cores)" "$ours_size" "$ours_parallel" "$runs runs"
row "lha_bench (-lh5-, one core)" "$ours_size" "$ours_single" "$runs runs, taskset -c 0"
row "jlha (-lh5-, level 2)" "$jlha_size" "$jlha_time" "$other_runs runs"
row "gzip -9, file by file" "$gzip_size" "$gzip_time" "$other_runs runs, one process per file"
row "xz -9, file by file" "$xz_size" "$xz_time" "$other_runs runs, one process per file"
echo
echo "reference encoder at -lh5- (measured once, not run here): 3,129,741 bytes, 0.58 s on one core"
awk -v size="$ours_size" 'BEGIN {printf "lha_bench against it: %.2f%% smaller\n", 100 * (1 - size / 3129741)}'
echo "check: $check"
if [[ -n ${WORK_DIR:-} ]]; then echo "files kept in $work"; fi
