#!/bin/sh
# Both validation lists for every built manager and for every library in the
# allocator list ALLOCATORS (see allocators.sh), then one table of every manager's
# failures beside the outcomes README.md expects. A list with failures is an outcome,
# not an error: the exit code is 0 when every list ran to its end.
BIN="$1"
README="$(dirname "$0")/../README.md"
. "$(dirname "$0")/allocators.sh"
TABLE=$(mktemp) || exit 1
LOG=$(mktemp) || exit 1
LIST=$(mktemp) || exit 1
trap 'rm -f "$TABLE" "$LOG" "$LIST"' EXIT INT TERM
if [ -n "$ALLOCATORS" ]; then
  read_allocators "$BIN" "$ALLOCATORS" > "$LIST" || exit 2
fi
status=0

# lists TITLE COMMAND...: both lists of one build, their failures into the table.
lists() {
  title=$1
  shift
  mm=$("$@" --version < /dev/null | sed -n 2p)
  echo "=== $title ($mm)"
  for list in --validate --extra-validate; do
    "$@" $list > "$LOG" 2>&1 < /dev/null
    rc=$?
    cat "$LOG"
    if [ $rc -eq 0 ] || [ $rc -eq 1 ]; then
      failed=$(sed -n 's/^Failed Validations: //p' "$LOG" | tail -n 1)
      [ -z "$failed" ] && failed="none"
    else
      failed="did not finish (exit code $rc)"
      status=1
    fi
    printf '%s\t%s\t%s\n' "$mm" "$list" "$failed" >> "$TABLE"
  done
}

for exe in "$BIN"/quillbar-vu-*; do
  case "$exe" in *_* | *-preload) continue ;; esac
  [ -x "$exe" ] || continue
  lists "$(basename "$exe")" "$exe"
done
while IFS="$(printf '\t')" read -r name library; do
  lists "quillbar-vu-preload $library" "$BIN/quillbar-vu-preload" --allocator "$library" --mm-name "$name"
done < "$LIST"
# The expected failures: the README's table row of each manager.
expected() {
  grep "^| $1 |" "$README" | head -n 1 | awk -F'|' -v column="$2" '{ gsub(/^ +| +$/, "", $column); print $column }'
}
echo
echo "=== Validation outcomes (expected: README.md, \"Outcome on Debian 12 with the default budget\")"
printf '%-18s %-6s %-44s %s\n' "Build" "List" "Failed" "Expected"
while IFS="$(printf '\t')" read -r mm list failed; do
  if [ "$list" = "--validate" ]; then kind=normal; column=3; else kind=extra; column=4; fi
  want=$(expected "$mm" $column)
  [ -z "$want" ] && want="(not in the table)"
  printf '%-18s %-6s %-44s %s\n' "$mm" "$kind" "$(printf '%s' "$failed" | sed 's/;$//; s/;/, /g')" "$want"
done < "$TABLE"
exit $status
