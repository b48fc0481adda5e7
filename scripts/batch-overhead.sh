#!/bin/sh
# Where the time of the glibc build's default batch goes: the batch (-B, offscreen) runs
# from a scratch copy of the program folder (the results file stays as it is) once per
# pause setting, with QUILLBAR_DEBUG set so that the window traces every run's stages
# and every settle pause. Printed per setting: the wall time, the timed spans, the
# pauses (the settle pause after each run, which counts from the child's end so that
# the row's recording falls inside it, and the replays' pause in their construction),
# and everything else, as a share of the whole (goal with full pauses:
# at most 2 %); then each stage of the gap between rows as a median per run and a sum
# (the child's start up to the span, the instance's creation beyond its pause and its
# destruction, the child's end, recording the row, its timeline file, the window's
# updates), what comes before the first run and after the last; the child's start-up
# to span (goal: at most 8 ms median) and the window up (goal: within 0.5 s). With two
# settings, how much shorter the second batch is than the first (goal for none against
# full: at least 40 % shorter) and whether both ran the same rows. A measurement, not a
# test: the exit code is 1 only when a batch fails.
#
#   batch-overhead.sh [--pauses "full none"] [BIN_FOLDER]
set -eu
settings="full none"
while [ $# -gt 0 ]; do
  case "$1" in
    --pauses) settings=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "batch-overhead: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
for setting in $settings; do
  case "$setting" in full|short|none) ;; *) echo "batch-overhead: pauses are full, short or none" >&2; exit 2 ;; esac
done
bin=${1:-build/bin}
[ -x "$bin/quillbar-vu-glibc" ] || { echo "batch-overhead: $bin/quillbar-vu-glibc is not built" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The replays' pause in their construction at each setting, in ms.
replay_pause_ms() { case "$1" in full) echo 2000 ;; short) echo 100 ;; *) echo 0 ;; esac; }

status=0
for setting in $settings; do
  folder="$scratch/$setting"
  mkdir "$folder"
  # The executables, their libraries and the recorded logs; no results of earlier runs.
  for file in "$bin"/*; do
    case "$file" in *.csv | *.txt | *.xml | *.html | */Timelines* | */Latency*) continue ;; esac
    [ -f "$file" ] && cp -p "$file" "$folder/"
  done
  echo "== glibc batch with QUILLBAR_PAUSES=$setting; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  start=$(date +%s%N)
  rc=0
  (cd "$folder" && QUILLBAR_DEBUG=1 QUILLBAR_PAUSES=$setting QT_QPA_PLATFORM=offscreen \
    ./quillbar-vu-glibc -B </dev/null >"$scratch/$setting.out" 2>"$scratch/$setting.err") || rc=$?
  end=$(date +%s%N)
  if [ $rc -ne 0 ]; then
    echo "   the batch ended with exit code $rc:"
    tail -n 5 "$scratch/$setting.err" | sed 's/^/   /'
    status=1
    continue
  fi
  echo $(((end - start) / 1000)) >"$scratch/$setting.wall"
  grep '^Run stages (us): ' "$scratch/$setting.err" | sed 's/^Run stages (us): //' >"$scratch/$setting.stages"
  cut -f1 "$scratch/$setting.stages" >"$scratch/$setting.rows"
  awk -F'\t' -v wall="$(cat "$scratch/$setting.wall")" -v replay_pause="$(replay_pause_ms "$setting")" \
    -v pauses="$(grep '^Run pause (us): ' "$scratch/$setting.err" | awk '{ s += $4 } END { print s + 0 }')" \
    -v lastPause="$(grep '^Run pause (us): ' "$scratch/$setting.err" | awk '{ s = $4 } END { print s + 0 }')" \
    -v overlaps="$(grep '^Run pause (us): ' "$scratch/$setting.err" | awk '{ s += $6 } END { print s + 0 }')" \
    -v lastOverlap="$(grep '^Run pause (us): ' "$scratch/$setting.err" | awk '{ s = $6 } END { print s + 0 }')" \
    -v up="$(sed -n 's/^The window is up \([0-9]*\) ms after the start$/\1/p' "$scratch/$setting.err" | head -n 1)" '
    function median(name,   n, i, j, t, v) {
      n = count[name]
      for (i = 1; i <= n; ++i) v[i] = value[name, i]
      for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return n == 0 ? 0 : (n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2)
    }
    {
      runs++
      if ($1 ~ /^Replay: /) replays++
      total = 0
      for (f = 2; f <= NF; ++f) {
        split($f, kv, "=")
        if (kv[1] == "at") {
          if (runs == 1) firstAt = kv[2] * 1000
          lastAt = kv[2] * 1000
          continue
        }
        total += kv[2]
        # a replay construction holds its pause: the stage is what it takes beyond it
        if (kv[1] == "creation" && $1 ~ /^Replay: /) kv[2] -= replay_pause * 1000
        sum[kv[1]] += kv[2]
        value[kv[1], ++count[kv[1]]] = kv[2]
      }
      lastTotal = total
    }
    END {
      constructions = replays * replay_pause * 1000
      rest = wall - sum["span"] - pauses - constructions
      # the row, timeline and window updates of a run after the end of its child fall
      # inside the pause that follows, which counts from there: no time of their own
      inRuns = sum["start"] + sum["creation"] + sum["destruction"] + sum["end"] + sum["row"] + sum["timeline"] + sum["window"] + sum["other"] - overlaps
      printf "   wall time %.1f s: spans %.1f s (%.1f %%), pauses %.1f s (%.1f %%: %d after runs, %d in replay constructions)\n",
        wall / 1e6, sum["span"] / 1e6, 100 * sum["span"] / wall, (pauses + constructions) / 1e6,
        100 * (pauses + constructions) / wall, pauses / 1e6, constructions / 1e6
      printf "   everything else %.2f s: %.2f %% of the whole (goal with full pauses: at most 2 %%)\n", rest / 1e6, 100 * rest / wall
      printf "   %d runs; per run in ms (median, sum over the batch in s; %.2f s of them inside the pauses):\n", runs, overlaps / 1e6
      split("start creation destruction end row timeline window", stages, " ")
      split("the child'"'"'s start up to the span|creation beyond its pause|destruction|the child'"'"'s end to its measurement here|recording the row (results file, challenge XML)|its timeline file|the window (progress, results list, pumping)", labels, "|")
      for (s = 1; s <= 7; ++s)
        printf "     %-50s %7.1f ms  %6.2f s\n", labels[s], median(stages[s]) / 1000, sum[stages[s]] / 1e6
      if (count["other"] > 0) printf "     %-50s %7.1f ms  %6.2f s\n", "runs without a measurement (" count["other"] ")", median("other") / 1000, sum["other"] / 1e6
      # the last run ends with the last pause: what follows ends the batch
      afterLast = wall - lastAt - lastTotal - lastPause + lastOverlap
      printf "     %-50s %17.2f s\n", "before the first run (start, window, environment)", firstAt / 1e6
      printf "     %-50s %17.2f s\n", "after the last run (scores, summary, saving, exit)", afterLast / 1e6
      printf "     %-50s %17.2f s\n", "between the runs", (rest - inRuns - firstAt - afterLast) / 1e6
      printf "   child start-up to span: median %.1f ms (goal: at most 8 ms)\n", median("start") / 1000
      if (up != "") printf "   window up %.3f s after the start (goal offscreen: within 0.5 s)\n", up / 1000
    }' "$scratch/$setting.stages"
done

# The second setting against the first, on the same rows.
set -- $settings
if [ $# -ge 2 ] && [ -s "$scratch/$1.wall" ] && [ -s "$scratch/$2.wall" ]; then
  same="the same rows"
  cmp -s "$scratch/$1.rows" "$scratch/$2.rows" || same="NOT the same rows"
  awk -v a="$(cat "$scratch/$1.wall")" -v b="$(cat "$scratch/$2.wall")" -v first="$1" -v second="$2" -v same="$same" 'BEGIN {
    printf "== %s against %s: %.1f s against %.1f s, %.1f %% shorter, %s (goal for none against full: at least 40 %% shorter)\n",
      second, first, b / 1e6, a / 1e6, 100 * (a - b) / a, same }'
fi
exit $status
