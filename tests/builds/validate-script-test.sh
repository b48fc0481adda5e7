#!/bin/bash
# scripts/validate.sh with stand-in programs: a list's progress lines are shown while
# it runs, and the table says per manager and list whether the outcome is the one the
# README's tables expect ("as expected") or how it differs.
set -eu
# The test chooses every QUILLBAR_* setting: none of the user's reaches the script.
unset $(env | sed -n 's/^\(QUILLBAR_[A-Za-z0-9_]*\)=.*/\1/p')
script=$1
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
# stand-in NAME MM NORMAL EXTRA: a build whose lists fail those names (";"-separated).
stand_in() {
  cat > "$bin/quillbar-vu-$1" <<PROGRAM
#!/bin/sh
case "\$1" in
  --version) printf 'Quillbar V&U 1.0.0\n$2\nGCC12\n' ;;
  --validate)
    echo "Running Validate1..."
    # Waits until the test has seen the line above, as a user watching would.
    i=0; while [ ! -e "$bin/seen-$1" ] && [ \$i -lt 100 ]; do sleep 0.1; i=\$((i + 1)); done
    [ -e "$bin/seen-$1" ] || echo "the progress line was not shown while the list ran"
    echo "Failed Validations: $3" ;;
  --extra-validate) echo "Failed Validations: $4" ;;
  *) echo "Failed Validations: " ;;
esac
PROGRAM
  chmod +x "$bin/quillbar-vu-$1"
}
stand_in glibc glibc-2.36 "Validate24;" "Validate27;Validate3;"
stand_in tcmalloc tcmalloc-2.10 "Validate34;Validate35;Validate36;Validate37;Validate38;" "Validate15;Validate16;Validate27;"
stand_in jemalloc jemalloc-5.3.0 "" "Validate15;Validate16;"
out=$(mktemp)
ALLOCATORS= sh "$script" "$bin" | while IFS= read -r line; do
  printf '%s\n' "$line" >> "$out"
  case "$line" in "Running Validate1...") for b in glibc tcmalloc jemalloc; do : > "$bin/seen-$b"; done ;; esac
  # Each stand-in waits for its own run's line: clear the marks for the next one.
  case "$line" in "Failed Validations:"*) rm -f "$bin"/seen-* ;; esac
done
cat "$out"
failures=0
expect() {
  if grep -qxF -- "$1" "$out"; then echo "ok: $1"; else echo "FAILED: no line '$1'"; failures=$((failures + 1)); fi
}
! grep -q "was not shown while the list ran" "$out" || { echo "FAILED: progress shown only at the end"; failures=$((failures + 1)); }
expect "glibc-2.36         normal   as expected (Validate24)"
expect "glibc-2.36         extra    differs: also failed Validate3 (Validate27, Validate3)"
expect "glibc-2.36         contract as expected (none)"
expect "tcmalloc-2.10      normal   as expected (Validate34, Validate35, Validate36, Validate37, Validate38)"
expect "tcmalloc-2.10      extra    differs: passed Validate32 (Validate15, Validate16, Validate27)"
expect "tcmalloc-2.10      contract differs: passed Contract: overflowing sizes (none)"
expect "jemalloc-5.3.0     normal   as expected (none)"
expect "jemalloc-5.3.0     extra    as expected (Validate15, Validate16)"
rm -f "$out"
[ "$failures" -eq 0 ]
