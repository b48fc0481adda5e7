#!/bin/sh
# Opens the main window of the glibc build; without a display, runs its benchmark
# batch headless and prints the scores, also after a failed benchmark, ending with
# the batch's exit code.
set -e
BIN="$1"
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
  exec "$BIN/quillbar-vu-glibc"
fi
status=0
QT_QPA_PLATFORM=offscreen "$BIN/quillbar-vu-glibc" -B || status=$?
"$BIN/quillbar-vu-glibc" --scores
exit "$status"
