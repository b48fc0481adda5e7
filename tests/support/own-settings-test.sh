#!/bin/sh
# The tests choose their own settings: suites that read them pass with every setting
# of the README exported at a valid value that is not its default, as a user's shell
# may have them. Arguments: pairs of a test program and a gtest filter.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QUILLBAR_ADDRESS_SPACE=4G QUILLBAR_BENCHMARK_TIME_LIMIT=1 QUILLBAR_BENCHMARK_EXIT=normal \
  QUILLBAR_PAUSES=short QUILLBAR_IDLE_SAMPLE=on QUILLBAR_DEBUG=1 QUILLBAR_ALLOCATOR=/usr/lib/x86_64-linux-gnu/libjemalloc.so.2 \
  QUILLBAR_MM_NAME=someone-else QUILLBAR_RECORD_FILE="$scratch/MMUsage.log" QUILLBAR_RECORD_PROGRAM=python3 \
  QUILLBAR_RECORD_OVERWRITE=1
failed=0
while [ $# -ge 2 ]; do
  if ! "$1" --gtest_filter="$2" > "$scratch/output" 2>&1; then
    cat "$scratch/output"
    echo "FAILED: $(basename "$1") $2 with the user's settings exported"
    failed=1
  fi
  shift 2
done
[ "$failed" -eq 0 ] && echo ok
