#!/bin/sh
# The harness-overhead benchmark: how much the bench itself adds to four benchmarks'
# timed spans. Small raw C programs (tools/overhead/) issue the same call sequences
# with plain malloc/realloc/free (and, for "Producer/consumer cross-thread free", plain
# threads and rings); each is run beside the project's own benchmark with the same
# allocator, interleaved, pinned to one processor, and the ratios of the timed spans'
# ticks are printed, the producer/consumer one last against its goal (at most 1.03).
# A benchmark, not a test: nothing here passes or fails.
#
#   harness-overhead.sh [--rounds N] [--cpu N] [--managers "glibc jemalloc"] [--instructions] [BUILD_DIR]
#
# --instructions counts instructions under callgrind instead (once per program; load on
# the machine cannot change them). The replay is played once there, as the generic
# "Usage Replay Benchmark", because callgrind is about fifty times slower.
set -eu

rounds=7
cpu=""
managers="glibc jemalloc"
mode=ticks
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --managers) managers=$2; shift 2 ;;
    --instructions) mode=instructions; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "harness-overhead: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/bin"
out="$build/overhead"
mkdir -p "$out"
bin=$(cd "$bin" && pwd)
out=$(cd "$out" && pwd)
log_name=XMLParser_MMUsage.log
replay_name="Replay: XML Parser"
replay_passes=15

case "$rounds" in ''|*[!0-9]*) echo "harness-overhead: --rounds needs a number" >&2; exit 2 ;; esac

# The project's executables must be built; the replay's log is recorded when missing.
present=""
for mm in $managers; do
  if [ -x "$bin/quillbar-vu-$mm" ]; then present="$present $mm"
  else echo "harness-overhead: $bin/quillbar-vu-$mm is not built; $mm left out" >&2; fi
done
[ -n "$present" ] || { echo "harness-overhead: no executable to measure in $bin" >&2; exit 1; }
if [ ! -s "$bin/$log_name" ]; then
  "$here/tools/recorder/record-logs.sh" "$bin" "$log_name"
fi

# The raw programs, built like the project (-O2) and linked with each manager the way
# its executable is: --no-as-needed, so that the manager serves malloc.
cc=${CC:-cc}
for mm in $present; do
  case "$mm" in
    glibc) link="" ;;
    tbbmalloc) link="-Wl,--no-as-needed -ltbbmalloc_proxy -ltbbmalloc -Wl,--as-needed" ;;
    *) link="-Wl,--no-as-needed -l$mm -Wl,--as-needed" ;;
  esac
  for program in RawArrayUpsize RawSmallUpsize RawReplay RawPipeline; do
    $cc -O2 -g -std=gnu11 -Wall -Wextra -pthread -o "$out/$program-$mm" "$here/tools/overhead/$program.c" $link
  done
done

pin=""
if command -v taskset >/dev/null 2>&1; then
  [ -n "$cpu" ] || cpu=$(($(nproc) - 1))
  pin="taskset -c $cpu"
fi

# The measured pairs: a label, the project's benchmark, the raw program and its
# arguments.
pairs() {
  printf '%s\t%s\t%s\n' "Array Upsize" "Array Upsize 1 thread" "RawArrayUpsize"
  printf '%s\t%s\t%s\n' "Small upsize" "Small upsize benchmark" "RawSmallUpsize"
  if [ "$mode" = ticks ]; then
    printf '%s\t%s\t%s\n' "Replay x$replay_passes" "$replay_name" "RawReplay $bin/$log_name $replay_passes"
  fi
  printf '%s\t%s\t%s\n' "Producer/cons" "Producer/consumer cross-thread free" "RawPipeline"
  if [ "$mode" = instructions ]; then
    printf '%s\t%s\t%s\n' "Replay x1" "Usage Replay Benchmark" "RawReplay $bin/$log_name 1"
  fi
}

project_ticks() {  # manager benchmark: the span's ticks and processor ns, not its peaks
  span=$(cd "$bin" && $pin ./quillbar-vu-$1 --timed-span "$2")
  echo "$span" | cut -d' ' -f1,2
}

raw_ticks() {  # manager program arguments...
  mm=$1; program=$2; shift 2
  $pin "$out/$program-$mm" "$@"
}

# Median and minimum of the numbers on standard input.
stats() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "- -"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s %s\n", m, v[1] }'
}

if [ "$mode" = instructions ]; then
  command -v valgrind >/dev/null 2>&1 || { echo "harness-overhead: valgrind is not installed" >&2; exit 1; }
  # The generic replay finds MMUsage.Log in the program's folder first, then here.
  if [ -e "$bin/MMUsage.Log" ] || [ -e "$bin/MMUsage.log" ]; then
    echo "harness-overhead: $bin holds an MMUsage log of its own; move it away to count the replay" >&2
    exit 1
  fi
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  ln -s "$bin/$log_name" "$scratch/MMUsage.Log"
  count() {  # functions (separated by "|") command...
    toggles=$(echo "$1" | tr '|' '\n' | sed 's/^/--toggle-collect=/'); shift
    file="$scratch/callgrind.out"
    # shellcheck disable=SC2086
    (cd "$scratch" && set -f && IFS='
' && valgrind --tool=callgrind --callgrind-out-file="$file" --collect-atstart=no \
      $toggles "$@" >/dev/null 2>"$scratch/valgrind.err") ||
      { cat "$scratch/valgrind.err" >&2; exit 1; }
    awk '/^(summary|totals):/ { print $2; exit }' "$file"
  }
  printf '%-14s %-10s %16s %16s %8s\n' "benchmark" "manager" "project instr" "raw instr" "ratio"
  pairs | while IFS='	' read -r label benchmark raw; do
    case "$benchmark" in
      "Array Upsize 1 thread") fn='TArrayUpsizeSingleThread::RunBenchmark()' ;;
      "Small upsize benchmark") fn='TSmallUpsizeBench::RunBenchmark()' ;;
      # every worker thread's body: callgrind counts them wherever they run
      "Producer/consumer cross-thread free") fn='*TProducerThread::Work()|*TConsumerThread::Work()' ;;
      *) fn='TReplayBenchmark::RunBenchmark()' ;;
    esac
    raw_fn=timed_span
    [ "$label" = "Producer/cons" ] && raw_fn='producer|consumer'
    for mm in $present; do
      # shellcheck disable=SC2086
      p=$(count "$fn" "$bin/quillbar-vu-$mm" --timed-span "$benchmark")
      # shellcheck disable=SC2086
      set -- $raw
      program=$1; shift
      r=$(count "$raw_fn" "$out/$program-$mm" "$@")
      printf '%-14s %-10s %16s %16s %8s\n' "$label" "$mm" "$p" "$r" "$(awk -v p="$p" -v r="$r" 'BEGIN { printf "%.3f", p / r }')"
    done
  done
  exit 0
fi

echo "harness-overhead: $rounds interleaved rounds${pin:+, pinned with $pin}; load average $(cut -d' ' -f1-3 /proc/loadavg)"
results="$out/rounds.txt"
: >"$results"
round=1
while [ "$round" -le "$rounds" ]; do
  pairs | while IFS='	' read -r label benchmark raw; do
    for mm in $present; do
      # Alternate which of the two runs first, so that drift of the machine cancels.
      # Each run prints its span's ticks and processor nanoseconds.
      # shellcheck disable=SC2086
      if [ $((round % 2)) -eq 1 ]; then
        p=$(project_ticks "$mm" "$benchmark"); r=$(raw_ticks "$mm" $raw)
      else
        r=$(raw_ticks "$mm" $raw); p=$(project_ticks "$mm" "$benchmark")
      fi
      printf '%s\t%s\t%s\t%s\n' "$label" "$mm" "$(echo "$p" | tr ' ' '\t')" "$(echo "$r" | tr ' ' '\t')" >>"$results"
    done
  done
  echo "  round $round of $rounds done"
  round=$((round + 1))
done

# Columns of a row: label, manager, project ticks, project ns, raw ticks, raw ns.
summary() {  # project column, raw column
  pc=$1; rc=$2
  printf '%-14s %-10s %14s %14s %13s %10s\n' "benchmark" "manager" "project" "raw" "median ratio" "min ratio"
  pairs | while IFS='	' read -r label benchmark raw; do
    for mm in $present; do
      rows=$(awk -F'\t' -v l="$label" -v m="$mm" '$1 == l && $2 == m' "$results")
      set -- $(printf '%s\n' "$rows" | awk -F'\t' -v p="$pc" -v r="$rc" '{ print $p / $r }' | stats)
      median_ratio=$1
      set -- $(printf '%s\n' "$rows" | awk -F'\t' -v c="$pc" '{ print $c }' | stats)
      p_median=$1; p_min=$2
      set -- $(printf '%s\n' "$rows" | awk -F'\t' -v c="$rc" '{ print $c }' | stats)
      r_median=$1; r_min=$2
      awk -v l="$label" -v m="$mm" -v pm="$p_median" -v rm="$r_median" -v mr="$median_ratio" \
        -v pn="$p_min" -v rn="$r_min" -v unit="$unit" 'BEGIN {
          printf "%-14s %-10s %14.0f %14.0f %13.3f %10.3f\n", l, m, pm / unit, rm / unit, mr, pn / rn }'
    done
  done
}
echo
echo "Ticks of the timed span (MTicks, medians):"
unit=1048576 summary 3 5
echo
echo "Processor time of the thread in the span (ms, medians; leaves out time spent waiting while others ran):"
unit=1000000 summary 4 6
echo
echo "median ratio: median over the rounds of project / raw, each pair run back to back;"
echo "min ratio: the fastest project run over the fastest raw run."
echo
for mm in $present; do
  awk -F'\t' -v m="$mm" '$1 == "Producer/cons" && $2 == m { print $3 / $5 }' "$results" | stats | {
    read -r median fastest
    printf '"Producer/consumer cross-thread free" pinned, %s: %.3f x the raw pipeline (median ratio; goal: at most 1.03)\n' \
      "$mm" "$median"
  }
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
