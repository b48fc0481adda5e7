#!/bin/sh
# The cross-thread free benchmarks with every built manager: the median MTicks of
# RUNS runs (default 5) and each median over the fastest one, as a markdown table.
#   scripts/cross-thread-table.sh [RUNS]
# The executables run from a scratch copy, so the results file in build/bin stays as
# it is. Compare the ratios within one table only: the machine may be shared.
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

for bench in "Producer/consumer cross-thread free" "Rotating ownership 8 threads" "Remote free of large blocks"; do
  echo
  echo "$bench, median of $runs runs"
  echo
  echo "| Manager | MTicks | Time / fastest | Peak KB |"
  echo "|---|---|---|---|"
  for mm in $managers; do
    i=0
    while [ "$i" -lt "$runs" ]; do
      "$scratch/quillbar-vu-$mm" --run "$bench" |
        sed -n 's/.*MTicks = *\([0-9]*\) *Mem = *\([0-9]*\).*/\1 \2/p'
      i=$((i + 1))
    done | sort -n | awk -v mm="$mm" '{t[NR] = $1; m[NR] = $2}
      END { if (NR == 0) { print mm, "failed", 0; exit } k = int((NR + 1) / 2); print mm, t[k], m[k] }'
  done | awk '{name[NR] = $1; ticks[NR] = $2; mem[NR] = $3; if ($2 != "failed" && (best == "" || $2 < best)) best = $2}
    END { for (i = 1; i <= NR; i++) {
            if (ticks[i] == "failed") { printf("| %s | failed | | |\n", name[i]); continue }
            printf("| %s | %d | %.2f | %d |\n", name[i], ticks[i], (best > 0 ? ticks[i] / best : 0), mem[i]) } }'
done
