#!/bin/sh
# Times three single-thread benchmarks under the linked jemalloc build and under the
# preload build with Debian's libjemalloc.so.2, side by side: the two builds take
# turns, ROUNDS times (default 5), in a scratch folder of their own, and the table shows
# each build's median and least ticks and their ratios (preload / linked). The same allocator should give the same
# times within the machine's noise.
BIN="${1:-build/bin}"
ROUNDS="${2:-5}"
LIBRARY="${JEMALLOC_LIBRARY:-/usr/lib/x86_64-linux-gnu/libjemalloc.so.2}"
for exe in quillbar-vu-jemalloc quillbar-vu-preload; do
  [ -x "$BIN/$exe" ] || { echo "$BIN/$exe is not built" >&2; exit 2; }
done
SCRATCH=$(mktemp -d) || exit 1
trap 'rm -rf "$SCRATCH"' EXIT INT TERM
cp "$BIN/quillbar-vu-jemalloc" "$BIN/quillbar-vu-preload" "$SCRATCH/"
set -- "Block downsize" "Small upsize benchmark" "Raw Performance 1 thread"
round=1
while [ "$round" -le "$ROUNDS" ]; do
  echo "round $round of $ROUNDS"
  "$SCRATCH/quillbar-vu-jemalloc" --run "$@" > /dev/null || exit 1
  "$SCRATCH/quillbar-vu-preload" --allocator "$LIBRARY" --mm-name preloaded-jemalloc --run "$@" > /dev/null || exit 1
  round=$((round + 1))
done
linked=$("$SCRATCH/quillbar-vu-jemalloc" --version | sed -n 2p)
# --results: benchmark, manager, time ran, ticks (M), ... tab-separated.
"$SCRATCH/quillbar-vu-jemalloc" --results | awk -F'\t' -v linked="$linked" '
  NR > 1 && ($2 == linked || $2 == "preloaded-jemalloc") { ticks[$1, $2] = ticks[$1, $2] " " $4; names[$1] = 1 }
  function sorted(list, v,   n, i, j, t) {
    n = split(list, v, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    return n
  }
  function median(list,   v, n) { n = sorted(list, v); return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
  function least(list,   v) { sorted(list, v); return v[1] }
  END {
    printf "%-26s %8s %8s %8s %8s %8s %8s\n", "MTicks", "linked", "preload", "ratio", "linked", "preload", "ratio"
    printf "%-26s %8s %8s %8s %8s %8s %8s\n", "", "median", "median", "", "min", "min", ""
    for (name in names) {
      a = median(ticks[name, linked]); b = median(ticks[name, "preloaded-jemalloc"])
      c = least(ticks[name, linked]); d = least(ticks[name, "preloaded-jemalloc"])
      printf "%-26s %8s %8s %8.3f %8s %8s %8.3f\n", name, a, b, b / a, c, d, d / c
    }
  }'
