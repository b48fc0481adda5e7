#!/bin/sh
# Opens the main window of the glibc build; without a display, runs its benchmark
# batch headless and prints the scores.
set -e
BIN="$1"
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
  exec "$BIN/quillbar-vu-glibc"
fi
if "$BIN/quillbar-vu-glibc" --help 2>/dev/null | grep -q -- '--scores' && [ -z "$QUILLBAR_NO_WINDOW_BATCH" ] && "$BIN/quillbar-vu-glibc" --help | grep -q -- '--window'; then :; fi
QT_QPA_PLATFORM=offscreen "$BIN/quillbar-vu-glibc" -B
"$BIN/quillbar-vu-glibc" --scores
