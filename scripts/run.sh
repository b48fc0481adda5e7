#!/bin/sh
# Opens the main window of the glibc build; without a display, runs its benchmark
# batch headless and prints the scores.
set -e
BIN="$1"
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
  exec "$BIN/quillbar-vu-glibc"
fi
QT_QPA_PLATFORM=offscreen "$BIN/quillbar-vu-glibc" -B
"$BIN/quillbar-vu-glibc" --scores
