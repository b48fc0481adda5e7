#!/bin/sh
# The cross-thread free benchmarks with every built manager: the median and the
# fastest MTicks of RUNS runs (default 5), each over the fastest manager's, as a
# markdown table.
#   scripts/cross-thread-table.sh [RUNS]
# The executables run from a scratch copy, so the results file in build/bin stays as
# it is. Compare the ratios within one table only: on a shared machine the fastest
# run is the one least disturbed by other work.
set -eu
runs=${1:-5}
bin=$(cd "$(dirname "$0")/../build/bin" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

managers=""
for mm in glibc jemalloc tcmalloc mimalloc tbbmalloc; do
  if [ -x "$bin/quillbar-vu-$mm" ]; then
    cp "$bin/quillbar-vu-$mm" "$scratch/"
    managers="$managers $mm"
  fi
done
[ -n "$managers" ] || { echo "no built executable in $bin (run make first)" >&2; exit 1; }

for bench in "Producer/consumer cross-thread free" "Rotating ownership 8 threads" "Remote free of large blocks" \
  "Batch hand-off, any to any" "Batch hand-off, any to any, mixed sizes" "Server pool"; do
  echo
  echo "$bench, $runs runs each"
  echo
  echo "| Manager | Median MTicks | Median / fastest | Best MTicks | Best / fastest | Peak KB (median run) |"
  echo "|---|---|---|---|---|---|"
  for mm in $managers; do
    i=0
    while [ "$i" -lt "$runs" ]; do
      "$scratch/quillbar-vu-$mm" --run "$bench" |
        sed -n 's/.*MTicks = *\([0-9]*\) *Mem = *\([0-9]*\).*/\1 \2/p'
      i=$((i + 1))
    done | sort -n | awk -v mm="$mm" '{t[NR] = $1; m[NR] = $2}
      END { if (NR == 0) { print mm, "failed"; exit } k = int((NR + 1) / 2); print mm, t[k], t[1], m[k] }'
  done | awk '{name[NR] = $1; med[NR] = $2; low[NR] = $3; mem[NR] = $4
      if ($2 != "failed") {
        if (bestMed == "" || $2 + 0 < bestMed + 0) bestMed = $2
        if (bestLow == "" || $3 + 0 < bestLow + 0) bestLow = $3
      } }
    END { for (i = 1; i <= NR; i++) {
            if (med[i] == "failed") { printf("| %s | failed | | | | |\n", name[i]); continue }
            printf("| %s | %d | %.2f | %d | %.2f | %d |\n", name[i], med[i], (bestMed > 0 ? med[i] / bestMed : 0),
                   low[i], (bestLow > 0 ? low[i] / bestLow : 0), mem[i]) } }'
done
