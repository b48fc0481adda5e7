#!/bin/sh
# Which parameter of "Batch hand-off, any to any" (64-byte blocks) orders the managers
# as the peer suite's xmalloc-test does: the benchmark's own shape (8 producers and 8
# consumers, batches of 4,096 blocks, at most 4 batches per producer filled or queued)
# beside the same 16,000,000 blocks with the queue unbounded in effect (489 batches
# per producer: all of them), with batches of 64 blocks, and with 4 + 4 threads. Each
# shape runs with every built manager in interleaved rounds (the managers' order
# rotating by round); printed are the median MTicks, each shape's order of the managers
# and Kendall's tau between that order and the peer's (glibc 6.12, jemalloc 8.32,
# tcmalloc 31.5, mimalloc 0.64, tbbmalloc 3.13, relative time). A measurement, not a
# test. The load average is printed at the start and the end.
#
#   hand-off-shapes.sh [--rounds N] [BIN_FOLDER]
set -eu
rounds=3
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "hand-off-shapes: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
case "$rounds" in ''|*[!0-9]*|0) echo "hand-off-shapes: --rounds needs a number above 0" >&2; exit 2 ;; esac
bin=${1:-build/bin}
managers=""
for mm in glibc jemalloc tcmalloc mimalloc tbbmalloc; do
  [ -x "$bin/quillbar-vu-$mm" ] && managers="$managers $mm"
done
[ -n "$managers" ] || { echo "hand-off-shapes: no executable in $bin" >&2; exit 1; }
results=$(mktemp)
trap 'rm -f "$results"' EXIT

shapes() {
  printf '%s\t%s\n' "8+8, batches of 4096, 4 in flight (the benchmark)" "8 4096 4"
  printf '%s\t%s\n' "8+8, batches of 4096, unbounded queue" "8 4096 489"
  printf '%s\t%s\n' "8+8, batches of 64, 4 in flight" "8 64 4"
  printf '%s\t%s\n' "4+4, batches of 4096, 4 in flight" "4 4096 4"
}

echo "hand-off-shapes: $rounds rounds; load average $(cut -d' ' -f1-3 /proc/loadavg)"
round=1
while [ "$round" -le "$rounds" ]; do
  shapes | while IFS='	' read -r label shape; do
    # rotate the managers' order by the round
    set -- $managers
    i=1
    while [ $i -lt "$round" ]; do first=$1; shift; set -- "$@" "$first"; i=$((i + 1)); done
    for mm in "$@"; do
      # shellcheck disable=SC2086
      ticks=$("$bin/quillbar-vu-$mm" --hand-off-shape $shape | cut -d' ' -f1)
      printf '%s\t%s\t%s\n' "$label" "$mm" "$ticks" >>"$results"
    done
  done
  echo "  round $round of $rounds done"
  round=$((round + 1))
done

shapes | while IFS='	' read -r label shape; do
  echo
  echo "$label:"
  for mm in $managers; do
    awk -F'\t' -v l="$label" -v m="$mm" '$1 == l && $2 == m { print $3 / 1048576 }' "$results" | sort -g |
      awk -v m="$mm" '{ v[NR] = $1 } END { printf "%s %.0f\n", m, NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
  done | awk '
    BEGIN { peer["glibc"] = 6.12; peer["jemalloc"] = 8.32; peer["tcmalloc"] = 31.5; peer["mimalloc"] = 0.64; peer["tbbmalloc"] = 3.13 }
    { name[NR] = $1; t[NR] = $2; printf "  %-10s %8d MTicks\n", $1, $2 }
    END {
      # the order, fastest first
      for (i = 1; i <= NR; ++i) order[i] = i
      for (i = 2; i <= NR; ++i) for (j = i; j > 1 && t[order[j - 1]] > t[order[j]]; --j) { k = order[j]; order[j] = order[j - 1]; order[j - 1] = k }
      line = "  order:"
      for (i = 1; i <= NR; ++i) line = line " " name[order[i]]
      print line
      concordant = discordant = 0
      for (i = 1; i <= NR; ++i) for (j = i + 1; j <= NR; ++j) {
        if (!(name[i] in peer) || !(name[j] in peer)) continue
        s = (t[i] - t[j]) * (peer[name[i]] - peer[name[j]])
        if (s > 0) ++concordant; else if (s < 0) ++discordant
      }
      if (concordant + discordant > 0) printf "  Kendall tau against the peer: %+.1f\n", (concordant - discordant) / (concordant + discordant)
    }'
done
echo
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
