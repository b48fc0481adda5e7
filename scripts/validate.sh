#!/bin/sh
# The three validation lists (normal, extra, contract) for every built manager and for
# every library in the allocator list ALLOCATORS (see allocators.sh), then one table of
# every manager's failures beside the outcomes README.md expects, saying per manager and
# list "as expected" or how it differs; each build's hardening report (outcomes, not
# failures) after its lists. Each list's lines are shown as it runs. A list with
# failures is an outcome, not an error: the exit code is 0 when every list ran to its
# end. Every list and report keeps its outcome beside the results file, and the
# comparison page build/compare.html is written anew with them.
BIN="$1"
README="$(dirname "$0")/../README.md"
. "$(dirname "$0")/allocators.sh"
. "$(dirname "$0")/comparison-page.sh"
TABLE=$(mktemp) || exit 1
LOG=$(mktemp) || exit 1
LIST=$(mktemp) || exit 1
RC=$(mktemp) || exit 1
trap 'rm -f "$TABLE" "$LOG" "$LIST" "$RC"' EXIT INT TERM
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
    # Shown line by line as the list runs, and kept for the table.
    { "$@" $list < /dev/null 2>&1; echo $? > "$RC"; } | tee "$LOG"
    rc=$(cat "$RC")
    if [ $rc -eq 0 ] || [ $rc -eq 1 ]; then
      failed=$(sed -n 's/^Failed Validations: //p' "$LOG" | tail -n 1)
      [ -z "$failed" ] && failed="none"
    else
      failed="did not finish (exit code $rc)"
      status=1
    fi
    printf '%s\t%s\t%s\n' "$mm" "$list" "$failed" >> "$TABLE"
  done
  # The hardening report: outcomes, no failures, not in the table.
  "$@" --hardening < /dev/null || status=1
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
# verdict FAILED EXPECTED: "as expected" when the failed names (";"-separated) are those
# of the README's cell (", "-separated, "none" for none, "A to B" for a range of
# numbered names; a name marked "(not every run)" or "(about half of the runs)" may fail
# or not), else "differs: " and what differs.
verdict() {
  awk -v failed="$1" -v want="$2" '
    # kind: "got" (failed), "must" (expected), "maybe" (expected in some runs).
    function add(kind, name) { gsub(/^ +| +$/, "", name); if (name != "" && name != "none") set[kind, name] = 1 }
    function has(kind, name) { return (kind, name) in set }
    BEGIN {
      n = split(failed, f, ";"); for (i = 1; i <= n; i++) add("got", f[i])
      n = split(want, w, ", ")
      for (i = 1; i <= n; i++) {
        item = w[i]; kind = sub(/ *\(.*\)$/, "", item) ? "maybe" : "must"
        if (match(item, /^[A-Za-z]+[0-9]+ to [A-Za-z]+[0-9]+$/)) {
          split(item, ends, " to "); prefix = ends[1]; sub(/[0-9]+$/, "", prefix)
          first = substr(ends[1], length(prefix) + 1); last = substr(ends[2], length(prefix) + 1)
          for (k = first + 0; k <= last + 0; k++) add(kind, prefix k)
        } else add(kind, item)
      }
      for (key in set) {
        split(key, part, SUBSEP)
        if (part[1] == "got" && !has("must", part[2]) && !has("maybe", part[2])) extra = extra (extra == "" ? "" : ", ") part[2]
        if (part[1] == "must" && !has("got", part[2])) passed = passed (passed == "" ? "" : ", ") part[2]
      }
      if (extra == "" && passed == "") { print "as expected"; exit }
      text = "differs:"
      if (extra != "") text = text " also failed " extra
      if (passed != "") text = text (extra != "" ? ";" : "") " passed " passed
      print text
    }'
}
OUTCOMES="Outcome on Debian 12 with the default budget"
CONTRACT_OUTCOMES="Outcome of the contract list on Debian 12"
echo
# The table, shown and kept in build/validation-table.txt for the comparison page.
{
  echo "=== Validation outcomes (expected: README.md, \"$OUTCOMES\" and \"$CONTRACT_OUTCOMES\")"
  printf '%-18s %-8s %s\n' "Build" "List" "Outcome (failed validations)"
  while IFS="$(printf '\t')" read -r mm list failed; do
    case "$list" in
      --validate) kind=normal; want=$(expected "$OUTCOMES" "$mm" 3) ;;
      --extra-validate) kind=extra; want=$(expected "$OUTCOMES" "$mm" 4) ;;
      *) kind=contract; want=$(expected "$CONTRACT_OUTCOMES" "$mm" 3) ;;
    esac
    shown=$(printf '%s' "$failed" | sed 's/;$//; s/;/, /g')
    case "$failed" in
      "did not finish"*) outcome="$failed" ;;
      *) if [ -z "$want" ]; then outcome="not in the README's table"; else outcome=$(verdict "$failed" "$want"); fi ;;
    esac
    printf '%-18s %-8s %s (%s)\n' "$mm" "$kind" "$outcome" "$shown"
  done < "$TABLE"
} | tee "$BIN/../validation-table.txt"
write_comparison_page "$BIN" || status=1
exit $status
