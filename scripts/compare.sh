#!/bin/sh
# The benchmark batch of every built manager and of every library in the allocator
# list ALLOCATORS (see allocators.sh), then the scores of all of them. A batch that
# fails does not stop the others: every one runs, the scores are printed, and the exit
# code is 0 only when every batch ran to its end. With ROUNDS above 1, SEED or
# BENCHMARKS, the glibc build's --rounds runs the benchmarks in interleaved rounds
# instead, every manager in turn per benchmark. With LONG=1 each build then runs the long
# runs too ("Long run: churn over time" on one and on eight threads for
# QUILLBAR_LONG_RUN_MINUTES, 10 by default, and "Large heap"), about 21 minutes a build.
# Last, the comparison page build/compare.html.
BIN="$1"
. "$(dirname "$0")/allocators.sh"
. "$(dirname "$0")/comparison-page.sh"
LOG=$(mktemp) || exit 1
LIST=$(mktemp) || exit 1
trap 'rm -f "$LOG" "$LOG.rc" "$LOG.err" "$LIST"' EXIT INT TERM
if [ -n "$ALLOCATORS" ]; then
  read_allocators "$BIN" "$ALLOCATORS" > "$LIST" || exit 2
fi
status=0
notes=""

if [ "${ROUNDS:-1}" != 1 ] || [ -n "$SEED" ] || [ -n "$BENCHMARKS" ]; then
  set -- --rounds "${ROUNDS:-1}"
  [ -n "$SEED" ] && set -- "$@" --seed "$SEED"
  [ -n "$BENCHMARKS" ] && set -- "$@" --benchmarks "$BENCHMARKS"
  [ -n "$ALLOCATORS" ] && set -- "$@" --allocators "$LIST"
  QT_QPA_PLATFORM=offscreen "$BIN/quillbar-vu-glibc" "$@" < /dev/null || status=$?
  [ $status -eq 2 ] && exit 2
  echo
  echo "=== Scores of every manager in the results file"
  "$BIN/quillbar-vu-glibc" --scores || status=1
  : > "$BIN/../compare-notes.txt"
  write_comparison_page "$BIN" || status=1
  exit $status
fi

# batch NAME COMMAND...: the batch of one build, and what it left without a result.
batch() {
  name=$1
  shift
  echo "=== $name"
  { QT_QPA_PLATFORM=offscreen "$@" -B < /dev/null 2> "$LOG.err"; echo $? > "$LOG.rc"; } | tee "$LOG"
  cat "$LOG.err" >&2
  rc=$(cat "$LOG.rc")
  # Progress lines begin with the time; the others tell a benchmark without a result.
  failed=$(grep -v -e '^[0-9][0-9]*:' -e '^\*\*\*' -e '^Benchmark Time: ' "$LOG")
  if grep -q '^\*\*\*All Checked Benchmarks Done\*\*\*$' "$LOG"; then
    [ -n "$failed" ] && notes="$notes
$name: the batch ran to its end; without a result:
$(printf '%s\n' "$failed" | sed 's/^/  /')"
  else
    status=1
    case $rc in
      137) why="killed (exit code 137: the kernel ends the largest process when memory runs out)" ;;
      # The manager cannot start a benchmark's child under the budget: its last line says why.
      2) why="did not start: $(tail -n 1 "$LOG.err")" ;;
      *) why="ended with exit code $rc before its last benchmark" ;;
    esac
    notes="$notes
$name: the batch $why"
  fi
}

# long_runs NAME COMMAND...: the long runs of one build (LONG=1 only).
long_runs() {
  name=$1
  shift
  [ "${LONG:-0}" = 1 ] || return 0
  echo "=== $name: long runs"
  QT_QPA_PLATFORM=offscreen "$@" --run "Long run: churn over time" "Long run: churn over time, 8 threads" \
    "Large heap" < /dev/null || {
    status=1
    notes="$notes
$name: a long run gave no result (its line above says why)"
  }
}

for exe in "$BIN"/quillbar-vu-*; do
  case "$exe" in *_* | *-preload) continue ;; esac
  [ -x "$exe" ] || continue
  batch "$(basename "$exe")" "$exe"
  long_runs "$(basename "$exe")" "$exe"
done
while IFS="$(printf '\t')" read -r mm library; do
  batch "quillbar-vu-preload $mm ($library)" "$BIN/quillbar-vu-preload" --allocator "$library" --mm-name "$mm"
  long_runs "quillbar-vu-preload $mm ($library)" "$BIN/quillbar-vu-preload" --allocator "$library" --mm-name "$mm"
done < "$LIST"
echo
echo "=== Scores of every manager in the results file"
"$BIN/quillbar-vu-glibc" --scores || status=1
[ -n "$notes" ] && printf '%s\n' "$notes"
printf '%s\n' "$notes" | sed '/^$/d' > "$BIN/../compare-notes.txt"
write_comparison_page "$BIN" || status=1
exit $status
