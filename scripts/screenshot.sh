#!/bin/sh
# A screenshot of the glibc build's main window under Xvfb, at its designed size, and
# pictures of the graphs window for the build's results file, in summary and detail
# mode, beside it (FILE-graphs-summary.png, FILE-graphs-detail.png), and the whole
# detail chart of "All" as --export-chart draws it (FILE-chart-all-detail.png).
# Usage: scripts/screenshot.sh [BIN_FOLDER] [FILE.png]
set -e
BIN="${1:-build/bin}"
OUT="${2:-build/screenshot.png}"
GRAB="${QB_SCREEN_GRAB:-build/tests/ui/qb_screen_grab}"
for f in "$BIN/quillbar-vu-glibc" "$GRAB"; do
  [ -x "$f" ] || { echo "Missing $f: build first (make build)" >&2; exit 1; }
done
mkdir -p "$(dirname "$OUT")"
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  "$1/quillbar-vu-glibc" & window=$!
  "$3" "$2" "${QB_SCREEN_DELAY_MS:-6000}"; status=$?
  kill $window 2>/dev/null; wait $window 2>/dev/null
  exit $status' sh "$BIN" "$OUT" "$GRAB"
GRAPHS="${QB_GRAPHS_GRAB:-build/tests/ui_graphs/qb_graphs_grab}"
WINDOW="${QB_WINDOW_GRAB:-build/tests/ui/qb_window_grab}"
RESULTS=$(ls "$BIN"/DEVazez_*.csv 2>/dev/null | head -n 1)
if [ -x "$GRAPHS" ] && [ -n "$RESULTS" ]; then
  "$GRAPHS" "$RESULTS" "${OUT%.png}-graphs-summary.png" Summary
  "$GRAPHS" "$RESULTS" "${OUT%.png}-graphs-detail.png" Detail
  [ -x "$WINDOW" ] && "$WINDOW" "$RESULTS" "${OUT%.png}-comparison.png" Comparison
  "$BIN/quillbar-vu-glibc" --export-chart "${OUT%.png}-chart-all-detail.png" --group All --detail
  echo "${OUT%.png}-chart-all-detail.png"
fi
