#!/bin/sh
# The suite's test names, as `ctest -N` lists them in the build folder: none prints a
# parameter as raw bytes (those change from build to build and cannot be selected).
# $1 is ctest.
listing=$("$1" -N) || exit 1
count=$(printf '%s\n' "$listing" | grep -c '^ *Test *#')
if [ "$count" -lt 100 ]; then
  echo "ctest -N lists only $count tests"
  exit 1
fi
if printf '%s\n' "$listing" | grep 'byte object'; then
  echo "the names above print a parameter's bytes: give its type a PrintTo or the case a name"
  exit 1
fi
echo "$count test names, none of raw bytes"
