#!/bin/sh
# make compare-program: the glibc build's --compare-program with the options given,
# and the libraries of the allocator list ALLOCATORS (checked as make compare checks
# them) beside the built managers.
BIN="$1"
shift
. "$(dirname "$0")/allocators.sh"
LIST=$(mktemp) || exit 1
trap 'rm -f "$LIST"' EXIT INT TERM
if [ -n "$ALLOCATORS" ]; then
  read_allocators "$BIN" "$ALLOCATORS" > "$LIST" || exit 2
  set -- --allocators "$LIST" "$@"
fi
QT_QPA_PLATFORM=offscreen "$BIN/quillbar-vu-glibc" --compare-program "$@"
