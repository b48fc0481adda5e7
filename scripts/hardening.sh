#!/bin/sh
# The hardening checks of every built manager and of every library in the allocator
# list ALLOCATORS (see allocators.sh): which heap-corruption bugs each one stops. A
# report, not a validation: the exit code is 0 when every list ran to its end. Each
# report is kept beside the results file, and the comparison page build/compare.html
# is written anew with them.
BIN="$1"
. "$(dirname "$0")/allocators.sh"
. "$(dirname "$0")/comparison-page.sh"
LIST=$(mktemp) || exit 1
trap 'rm -f "$LIST"' EXIT INT TERM
if [ -n "$ALLOCATORS" ]; then
  read_allocators "$BIN" "$ALLOCATORS" > "$LIST" || exit 2
fi
status=0
for exe in "$BIN"/quillbar-vu-*; do
  case "$exe" in *_* | *-preload) continue ;; esac
  [ -x "$exe" ] || continue
  echo "=== $(basename "$exe")"
  "$exe" --hardening < /dev/null || status=1
done
while IFS="$(printf '\t')" read -r name library; do
  echo "=== quillbar-vu-preload $library"
  "$BIN/quillbar-vu-preload" --allocator "$library" --mm-name "$name" --hardening < /dev/null || status=1
done < "$LIST"
write_comparison_page "$BIN" || status=1
exit $status
