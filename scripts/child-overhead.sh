#!/bin/sh
# What running each benchmark in a child process adds to a run: the time from asking
# for the run to the timed span and from the end of the span to the recorded row,
# against the same benchmark run inside the calling process (medians of five runs
# each way). Creating and destroying the benchmark's instance are its own work and
# are shown apart. Both ways keep and save the run's usage timeline. A child ends
# right after its report (QUILLBAR_BENCHMARK_EXIT=normal runs its exit handlers
# instead, which costs what the heap does when the libraries free their static data:
# glibc then consolidates the blocks a benchmark freed, ~170 ms after "Small upsize
# benchmark"). Exits 1 when the child adds more than LIMIT_MS (default 50) to any
# benchmark. The stretch after the span is split into the child's end, writing the row
# and writing its timeline file; the last line per manager is the median of the child
# runs' start-up to the span (creation left out; goal: at most 8 ms).
# Usage: scripts/child-overhead.sh [BIN_FOLDER] [BENCHMARK...]
set -eu
BIN=${1:-build/bin}
[ $# -gt 0 ] && shift
LIMIT_MS=${LIMIT_MS:-50}
if [ $# -eq 0 ]; then
  set -- "Fragmentation Test" "Small upsize benchmark" "Linked-list container benchmark" \
    "Multi-threaded allocate, use and free" "Replay: Reservations System"
fi
status=0
for exe in "$BIN"/quillbar-vu-glibc "$BIN"/quillbar-vu-jemalloc "$BIN"/quillbar-vu-tcmalloc \
  "$BIN"/quillbar-vu-mimalloc "$BIN"/quillbar-vu-tbbmalloc; do
  [ -x "$exe" ] || continue
  echo "== $(basename "$exe")"
  out=$("$exe" --child-overhead "$@") || { echo "$out"; status=1; continue; }
  echo "$out"
  if ! echo "$out" | awk -v limit="$LIMIT_MS" '
      / the child adds / { if ($(NF - 1) + 0 > limit) over = 1 }
      END { exit over }'; then
    echo "   more than $LIMIT_MS ms added"
    status=1
  fi
done
exit $status
