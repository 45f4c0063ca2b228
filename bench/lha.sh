#!/bin/bash
# Benchmark of the built-in LHA archiver against a yardstick every machine has:
#   tar -cf - -C DIR . | gzip -9 > /dev/null     on one CPU (taskset -c $BENCH_CPU)
# For the fixed corpus (make-corpus.sh) and 10,000 small files cut from it (make-small-files.py)
# it runs, in interleaved rounds, the yardstick, lha_bench on one CPU and lha_bench on every CPU,
# and prints each of our times as a ratio to the yardstick's time of the same round (median and
# range) beside the sizes. lhasa must give both sets back byte for byte. Then: the patterned
# members (make-patterned.py), each one's packed size beside the reference encoder's (LHa for
# UNIX 1.14i, -lh5-): measured where that encoder is on the machine, else the sizes recorded in
# patterned-reference.txt. Then: all-zero members
# of 1, 8 and 64 MiB (packed sizes), one 8 MiB mixed member on 4 CPUs against one CPU, and the
# peak resident memory of the archiver for one 256 MiB member of mixed, random and zero bytes,
# and for six 64 MiB members at once.
#
# Usage: bench/lha.sh [BUILD_DIR]      (default: build; configured and built when needed)
# Environment: PAIRS (rounds per set, default 7), WORK_DIR (where the inputs and archives go and
#              stay; default a temporary folder, removed at the end), SKIP_LARGE=1 (leaves out the
#              256 MiB and 64 MiB members), BENCH_CPU (the CPU of the one-CPU runs, default 0),
#              BENCH_CPUS (the CPUs of the all-CPU runs, a taskset list; default every CPU),
#              BENCH_CPUS4 (the 4 CPUs of the 8 MiB member's run, default 0-3),
#              REFERENCE_LH5 (a command that prints, for each file named, a line that begins with
#              the file's packed size by the reference encoder; without it, an `lha` on the PATH
#              that is LHa for UNIX is used, and without that the recorded sizes).
# Needs: cmake, ninja, imagemagick, python3, lhasa, gzip, tar, util-linux (taskset).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build}
pairs=${PAIRS:-7}
cpu=${BENCH_CPU:-0}
cpus=${BENCH_CPUS:-}
cpus4=${BENCH_CPUS4:-0-3}
if [[ -n ${WORK_DIR:-} ]]; then
  work=$WORK_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d -t parvelox-lha-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

for tool in lhasa gzip tar python3 taskset sha256sum nproc; do
  command -v "$tool" >/dev/null || { echo "lha.sh: needs $tool" >&2; exit 1; }
done

# --- the benchmark program
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVELOX_BUILD_GUI=OFF >/dev/null
fi
cmake --build "$build" --target lha_bench >/dev/null
bench=$build/bench/lha_bench

# --- the inputs: the corpus without its manifest (so that only its 140 files are packed), and
# the small files cut from it
corpus=$work/corpus
small=$work/small
rm -rf "$corpus" "$small"
"$here/make-corpus.sh" "$corpus" >/dev/null
(cd "$corpus" && sha256sum --quiet -c MANIFEST.sha256)
mv "$corpus/MANIFEST.sha256" "$work/MANIFEST.sha256"
"$here/make-small-files.py" "$corpus" "$small" >"$work/small.txt"
files_of() { find "$1" -type f | wc -l; }
bytes_of() { find "$1" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}'; }
echo "corpus: $(files_of "$corpus") files, $(bytes_of "$corpus") bytes"
if [[ $(files_of "$corpus") != 140 || $(bytes_of "$corpus") != 8182829 ]]; then
  echo "note: not the reference corpus of 140 files and 8,182,829 bytes (other package versions)"
fi
echo "small files: $(files_of "$small") files, $(bytes_of "$small") bytes, $(sed -n 's/^sha256 //p' "$work/small.txt" | cut -c1-16)"
echo "CPUs: $(nproc); one-CPU runs on CPU $cpu, all-CPU runs on ${cpus:-every CPU}, 4-CPU runs on $cpus4"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.4f\n", b - a}'; }
# Runs "$@" on the all-CPU set.
on_all_cpus() { if [[ -n $cpus ]]; then taskset -c "$cpus" "$@"; else "$@"; fi; }
# Wall time of "$@" in seconds; its output is dropped.
seconds_of() {
  local start end
  start=$(now)
  "$@" >/dev/null
  end=$(now)
  elapsed "$start" "$end"
}
yardstick() { taskset -c "$cpu" sh -c 'tar -cf - -C "$1" . | gzip -9 >/dev/null' sh "$1"; }
# "median min max" of the numbers on standard input.
summary() { sort -g | awk '{v[NR] = $1} END {printf "%.3f %.3f %.3f\n", v[int((NR + 1) / 2)], v[1], v[NR]}'; }
ratio_row() { # NAME "median min max" BYTES NOTE
  read -r median low high <<<"$2"
  printf '%-34s %11s  %6.3f  (%.3f-%.3f)  %s\n' "$1" "$3" "$median" "$low" "$high" "$4"
}

# Checks that lhasa gives the folder back byte for byte.
check_extraction() { # ARCHIVE FOLDER
  local extracted=$work/extracted
  rm -rf "$extracted"
  mkdir -p "$extracted"
  (cd "$extracted" && lhasa xq "$1")
  if ! diff -r "$2" "$extracted" >/dev/null; then
    echo "lha.sh: lhasa did not give $2 back unchanged" >&2
    diff -rq "$2" "$extracted" >&2 || true
    exit 1
  fi
  rm -rf "$extracted"
}

# Rounds of yardstick, one CPU, all CPUs; prints the two ratio rows and the yardstick's times.
measure_set() { # NAME FOLDER
  local name=$1 folder=$2 archive=$work/$1.lzh rounds=$work/$1.rounds
  : >"$rounds"
  for ((i = 0; i < pairs; i++)); do
    local y s a
    y=$(seconds_of yardstick "$folder")
    s=$(seconds_of taskset -c "$cpu" "$bench" "$archive" "$folder")
    a=$(seconds_of on_all_cpus "$bench" "$archive" "$folder")
    echo "$y $s $a" >>"$rounds"
  done
  check_extraction "$archive" "$folder"
  local size gzip_size
  size=$(stat -c %s "$archive")
  gzip_size=$(tar -cf - -C "$folder" . | gzip -9 | wc -c)
  ratio_row "$name: ours, one CPU" "$(awk '{print $2 / $1}' "$rounds" | summary)" "$size" \
    "$(awk -v s="$size" -v b="$(bytes_of "$folder")" 'BEGIN {printf "%.4f of the bytes", s / b}')"
  ratio_row "$name: ours, all CPUs" "$(awk '{print $3 / $1}' "$rounds" | summary)" "$size" ""
  read -r median low high <<<"$(awk '{print $1}' "$rounds" | summary)"
  printf '%-34s %11s  %6.3f s (%.3f-%.3f)  yardstick time\n' "$name: tar | gzip -9, one CPU" \
    "$gzip_size" "$median" "$low" "$high"
}

echo
printf '%-34s %11s  %s\n' "" "bytes" "time / yardstick's time in the same round, median (range), $pairs rounds"
measure_set corpus "$corpus"
measure_set small "$small"

# --- the patterned members, each beside the reference encoder's packed size
patterned=$work/patterned
rm -rf "$patterned"
"$here/make-patterned.py" "$patterned" >/dev/null
# "NAME PACKED" of every member of the archive, sorted by name.
packed_members() { lhasa v "$1" | awk '/-lh[0-9d]-/ && $NF !~ /\/$/ {print $NF, $2}' | sort; }
reference_sizes() { # FOLDER: "NAME PACKED" by the reference, and where they come from on stderr
  local names
  names=$(cd "$1" && ls | sort)
  if [[ -n ${REFERENCE_LH5:-} ]]; then
    echo "reference: measured by $REFERENCE_LH5" >&2
    (cd "$1" && for name in $names; do echo "$name $($REFERENCE_LH5 "$name" | awk '{print $1}')"; done)
  elif command -v lha >/dev/null && lha --version 2>&1 | grep -q 'LHa for UNIX'; then
    echo "reference: measured by $(command -v lha)" >&2
    rm -f "$work/reference.lzh"
    (cd "$1" && lha aq "$work/reference.lzh" $names)
    packed_members "$work/reference.lzh"
  else
    echo "reference: recorded sizes (bench/patterned-reference.txt); no build of it here" >&2
    grep -v '^#' "$here/patterned-reference.txt" | sort
  fi
}
"$bench" "$work/patterned.lzh" "$patterned" >/dev/null
check_extraction "$work/patterned.lzh" "$patterned"
echo
packed_members "$work/patterned.lzh" >"$work/patterned.ours"
reference_sizes "$patterned" 2>"$work/patterned.source" >"$work/patterned.reference"
echo "patterned members: packed bytes, ours beside the reference encoder's ($(cat "$work/patterned.source"))"
printf '  %-30s %8s %7s %7s %6s\n' "member" "bytes" "ours" "ref." "ratio"
(cd "$patterned" && ls | sort | while read -r name; do echo "$name $(stat -c %s "$name")"; done) |
  join - "$work/patterned.ours" | join -a 1 - "$work/patterned.reference" |
  awk '{ref = NF >= 4 ? $4 : "-"; mark = ref != "-" && $3 > ref ? "  LARGER" : ""
        ratio = ref != "-" ? sprintf("%6.3f", $3 / ref) : "     -"
        printf "  %-30s %8d %7d %7s %s%s\n", $1, $2, $3, ref, ratio, mark
        ours += $3; if (ref != "-") {refs += ref; larger += $3 > ref}}
       END {printf "  %-30s %8s %7d %7d %6.3f  (%d larger than the reference)\n", "all", "", ours, refs,
            ours / refs, larger}'

# --- one folder holding one member
member_folder() { # KIND MIB: prints the folder, made once
  local folder=$work/member-$1-$2
  if [[ ! -d $folder ]]; then
    mkdir -p "$folder"
    "$here/make-member.py" "$1" "$2" "$folder/$1.bin" "$corpus"
  fi
  echo "$folder"
}
packed_size() { python3 -c 'import struct, sys; print(struct.unpack_from("<I", open(sys.argv[1], "rb").read(), 7)[0])' "$1"; }

echo
echo "all-zero members (packed bytes; the reference encoder makes 577, 1,561 and 1,557):"
for mib in 1 8 64; do
  folder=$(member_folder zeros "$mib")
  on_all_cpus "$bench" "$work/zeros.lzh" "$folder" >/dev/null
  check_extraction "$work/zeros.lzh" "$folder"
  printf '  %3d MiB: %d\n' "$mib" "$(packed_size "$work/zeros.lzh")"
done

echo
folder=$(member_folder mixed 8)
if (($(nproc) >= 4)); then
  : >"$work/mixed8.rounds"
  for ((i = 0; i < pairs; i++)); do
    one=$(seconds_of taskset -c "$cpu" "$bench" "$work/mixed8.lzh" "$folder")
    four=$(seconds_of taskset -c "$cpus4" "$bench" "$work/mixed8.lzh" "$folder")
    echo "$one $four" >>"$work/mixed8.rounds"
  done
  check_extraction "$work/mixed8.lzh" "$folder"
  read -r median low high <<<"$(awk '{print $2 / $1}' "$work/mixed8.rounds" | summary)"
  printf 'one 8 MiB mixed member, 4 CPUs / 1 CPU: %.3f (%.3f-%.3f), %d bytes\n' "$median" "$low" \
    "$high" "$(packed_size "$work/mixed8.lzh")"
else
  echo "one 8 MiB mixed member: fewer than 4 CPUs here, not measured"
fi

if [[ -z ${SKIP_LARGE:-} ]]; then
  echo
  echo "one 256 MiB member, all CPUs: peak resident memory of the whole process"
  for kind in mixed random zeros; do
    folder=$(member_folder "$kind" 256)
    line=$(on_all_cpus "$bench" "$work/large.lzh" "$folder")
    check_extraction "$work/large.lzh" "$folder"
    rss=$(sed -n 's/.*peak_rss_kib=\([0-9]*\).*/\1/p' <<<"$line")
    secs=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")
    printf '  %-7s %6.1f MiB  %10d bytes  %7.2f s\n' "$kind" "$(awk -v k="$rss" 'BEGIN {print k / 1024}')" \
      "$(stat -c %s "$work/large.lzh")" "$secs"
    rm -rf "$folder"
  done
  # Several large members at once: six names of one 64 MiB mixed file.
  folder=$work/six-members
  rm -rf "$folder"
  mkdir -p "$folder"
  "$here/make-member.py" mixed 64 "$folder/m1.bin" "$corpus"
  for i in 2 3 4 5 6; do ln "$folder/m1.bin" "$folder/m$i.bin"; done
  line=$(on_all_cpus "$bench" "$work/large.lzh" "$folder")
  check_extraction "$work/large.lzh" "$folder"
  rss=$(sed -n 's/.*peak_rss_kib=\([0-9]*\).*/\1/p' <<<"$line")
  secs=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")
  printf '  %-7s %6.1f MiB  %10d bytes  %7.2f s  (six 64 MiB members at once)\n' "6 x 64" \
    "$(awk -v k="$rss" 'BEGIN {print k / 1024}')" "$(stat -c %s "$work/large.lzh")" "$secs"
  rm -rf "$folder"
fi
if [[ -n ${WORK_DIR:-} ]]; then echo "files kept in $work"; fi
