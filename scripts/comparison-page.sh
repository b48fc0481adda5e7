# Sourced by compare.sh, validate.sh and hardening.sh: write_comparison_page BIN writes
# the comparison page of the results file, with the validation and hardening outcomes
# kept beside it, to build/compare.html and prints its path; 1 when it could not. The
# notes of the last make compare (what ended without a result) stay in
# build/compare-notes.txt and go onto every later page.
write_comparison_page() {
  page="$(cd "$1/.." && pwd)/compare.html"
  notes="$(cd "$1/.." && pwd)/compare-notes.txt"
  echo
  echo "=== The comparison page"
  if [ -s "$notes" ]; then
    "$1/quillbar-vu-glibc" --html-report "$page" --notes "$notes" < /dev/null || return 1
  else
    "$1/quillbar-vu-glibc" --html-report "$page" < /dev/null || return 1
  fi
  echo "Open it in any browser: file://$page"
}
