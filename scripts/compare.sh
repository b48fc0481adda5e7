#!/bin/sh
# The benchmark batch of every built manager, then the scores of all of them.
set -e
BIN="$1"
for exe in "$BIN"/quillbar-vu-*; do
  case "$exe" in *_*) continue ;; esac
  [ -x "$exe" ] || continue
  echo "=== $(basename "$exe")"
  QT_QPA_PLATFORM=offscreen "$exe" -B
done
"$BIN/quillbar-vu-glibc" --scores
