#!/bin/sh
# Both validation lists for every built manager.
BIN="$1"
status=0
for exe in "$BIN"/quillbar-vu-*; do
  case "$exe" in *_*) continue ;; esac
  [ -x "$exe" ] || continue
  echo "=== $(basename "$exe")"
  "$exe" --validate || status=1
  "$exe" --extra-validate || status=1
done
exit $status
