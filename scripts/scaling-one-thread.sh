#!/bin/sh
# The thread-scaling chart's 1-thread point against the single-threaded run of the same
# work: "Scaling: Allocate, use and free, 1 thread" makes exactly the requests of
# "Single-threaded allocate, use and free", on one worker thread that the benchmark
# thread starts and polls every 10 ms. Both run in turn (the order alternating by
# round) with every built manager; printed are the medians over the rounds of the
# ratio scaled / single of the span's ticks, of the process's processor time in the
# span and of its minor page faults. The processor time is what load on the machine
# disturbs least: the exit code is 1 when its median ratio of a manager lies outside
# 0.90 to 1.10 (or a run fails). The load average is printed at the start and the end.
#
#   scaling-one-thread.sh [--rounds N] [BIN_FOLDER]
set -eu
rounds=5
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "scaling-one-thread: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
case "$rounds" in ''|*[!0-9]*|0) echo "scaling-one-thread: --rounds needs a number above 0" >&2; exit 2 ;; esac
bin=${1:-build/bin}
single="Single-threaded allocate, use and free"
scaled="Scaling: Allocate, use and free, 1 thread"
results=$(mktemp)
trap 'rm -f "$results"' EXIT

# ticks, process processor time (us) and minor faults of one span
span() { "$bin/quillbar-vu-$1" --timed-span "$2" | awk '{ print $1, $6, $7 }'; }

echo "scaling-one-thread: $rounds rounds; load average $(cut -d' ' -f1-3 /proc/loadavg)"
round=1
while [ "$round" -le "$rounds" ]; do
  for mm in glibc jemalloc tcmalloc mimalloc tbbmalloc; do
    [ -x "$bin/quillbar-vu-$mm" ] || continue
    if [ $((round % 2)) -eq 1 ]; then
      s=$(span "$mm" "$single"); t=$(span "$mm" "$scaled")
    else
      t=$(span "$mm" "$scaled"); s=$(span "$mm" "$single")
    fi
    echo "$mm $s $t" >>"$results"
  done
  round=$((round + 1))
done

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
status=0
printf '%-10s %12s %12s %14s %12s\n' manager "single MT" "ticks ratio" "processor ratio" "faults ratio"
for mm in glibc jemalloc tcmalloc mimalloc tbbmalloc; do
  grep -q "^$mm " "$results" || continue
  rows=$(grep "^$mm " "$results")
  mt=$(echo "$rows" | awk '{ print $2 / 1048576 }' | median)
  ticks=$(echo "$rows" | awk '{ print $5 / $2 }' | median)
  cpu=$(echo "$rows" | awk '{ print $6 / $3 }' | median)
  faults=$(echo "$rows" | awk '{ print ($4 > 0 ? $7 / $4 : 1) }' | median)
  printf '%-10s %12.0f %12.3f %14.3f %12.3f\n' "$mm" "$mt" "$ticks" "$cpu" "$faults"
  awk -v r="$cpu" 'BEGIN { exit !(r < 0.9 || r > 1.1) }' && { echo "  $mm: the processor times differ by more than 10 %"; status=1; }
done
echo "ratios: the 1-thread point over the single-threaded run, medians of the rounds' pairs;"
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
