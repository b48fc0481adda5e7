#!/bin/sh
# The three validation lists (normal, extra, contract) for every built manager and for
# every library in the allocator list ALLOCATORS (see allocators.sh), then one table of
# every manager's failures beside the outcomes README.md expects. A list with failures is an outcome,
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

# lists TITLE COMMAND...: the three lists of one build, their failures into the table.
lists() {
  title=$1
  shift
  mm=$("$@" --version < /dev/null | sed -n 2p)
  echo "=== $title ($mm)"
  for list in --validate --extra-validate --contract-validate; do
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
# The expected failures: column COLUMN of the manager's row in the README's table
# that follows the line starting with TITLE.
expected() {
  awk -F'|' -v title="$1" -v mm="$2" -v column="$3" '
    index($0, title) == 1 { inside = 1; next }
    inside && /^\|/ { seen = 1; name = $2; gsub(/^ +| +$/, "", name)
      if (name == mm) { gsub(/^ +| +$/, "", $column); print $column; exit }
      next }
    inside && seen { exit }' "$README"
}
OUTCOMES="Outcome on Debian 12 with the default budget"
CONTRACT_OUTCOMES="Outcome of the contract list on Debian 12"
echo
echo "=== Validation outcomes (expected: README.md, \"$OUTCOMES\" and \"$CONTRACT_OUTCOMES\")"
printf '%-18s %-8s %-44s %s\n' "Build" "List" "Failed" "Expected"
while IFS="$(printf '\t')" read -r mm list failed; do
  case "$list" in
    --validate) kind=normal; want=$(expected "$OUTCOMES" "$mm" 3) ;;
    --extra-validate) kind=extra; want=$(expected "$OUTCOMES" "$mm" 4) ;;
    *) kind=contract; want=$(expected "$CONTRACT_OUTCOMES" "$mm" 3) ;;
  esac
  [ -z "$want" ] && want="(not in the table)"
  printf '%-18s %-8s %-44s %s\n' "$mm" "$kind" "$(printf '%s' "$failed" | sed 's/;$//; s/;/, /g')" "$want"
done < "$TABLE"
exit $status
