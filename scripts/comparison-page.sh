# Sourced by compare.sh, validate.sh and hardening.sh: write_comparison_page BIN writes
# the comparison page of the results file, with the validation and hardening outcomes
# kept beside it, to build/compare.html and prints its path; 1 when it could not. The
# notes of the last make compare (what ended without a result) stay in
# build/compare-notes.txt, the last make validate's table in build/validation-table.txt,
# and go onto every later page.
write_comparison_page() {
  folder="$(cd "$1/.." && pwd)"
  page="$folder/compare.html"
  set -- "$1/quillbar-vu-glibc" --html-report "$page"
  [ -s "$folder/compare-notes.txt" ] && set -- "$@" --notes "$folder/compare-notes.txt"
  [ -s "$folder/validation-table.txt" ] && set -- "$@" --validation-table "$folder/validation-table.txt"
  echo
  echo "=== The comparison page"
  "$@" < /dev/null || return 1
  echo "Open it in any browser: file://$page"
}
