#!/bin/bash
# record-logs.sh checks its work folder before it installs anything, and never writes
# through a link planted as a recipe's lock. Runs a copy of the script whose work
# folder is a scratch folder, with stand-ins for the tools and for dpkg-query and
# apt-get (which record that they ran).
set -euo pipefail
# The test chooses every QUILLBAR_* setting: none of the user's reaches the script.
unset $(env | sed -n 's/^\(QUILLBAR_[A-Za-z0-9_]*\)=.*/\1/p')
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() { # description, condition...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

mkdir -p "$scratch/fake" "$scratch/tools" "$scratch/bin"
for f in libquillbar-recorder.so libquillbar-fixedclock.so libquillbar-stablefiles.so; do : > "$scratch/tools/$f"; done
printf '#!/bin/sh\nexit 1\n' > "$scratch/tools/quillbar-logstat"
printf '#!/bin/sh\necho ran >> %s/apt.log\n' "$scratch" > "$scratch/fake/apt-get"
printf '#!/bin/sh\necho ran >> %s/apt.log\necho installed\n' "$scratch" > "$scratch/fake/dpkg-query"
chmod +x "$scratch/tools/quillbar-logstat" "$scratch/fake/apt-get" "$scratch/fake/dpkg-query"
run() { # work root; prints the output, returns the exit code
  sed "s|^WORK_ROOT=.*|WORK_ROOT=$1|" "$script" > "$scratch/record-logs.sh"
  mkdir -p "$scratch/recorder"
  cp -r "$(dirname "$script")/workloads" "$scratch/" 2> /dev/null || true
  PATH="$scratch/fake:$PATH" bash "$scratch/record-logs.sh" --tools "$scratch/tools" "$scratch/bin" TwinView3_MMUsage.log 2>&1
}

# A work folder that is a link is refused before any package is looked at.
mkdir "$scratch/elsewhere"
ln -s "$scratch/elsewhere" "$scratch/work-link"
rm -f "$scratch/apt.log"
status=0
out=$(run "$scratch/work-link") || status=$?
check "a linked work folder fails" [ "$status" -ne 0 ]
check "the reason names the folder" grep -q "is not a folder (a link or a file)" <<< "$out"
check "no package was looked at before the folder" [ ! -e "$scratch/apt.log" ]

# A recipe's lock planted as a link to a victim: refused, the victim stays whole.
mkdir -m 700 "$scratch/work"
echo "precious" > "$scratch/victim"
ln -s "$scratch/victim" "$scratch/work/twinview.lock"
status=0
out=$(run "$scratch/work") || status=$?
check "a linked lock fails" [ "$status" -ne 0 ]
check "the reason names the lock" grep -q "twinview.lock is a link" <<< "$out"
check "the victim keeps its contents" [ "$(cat "$scratch/victim")" = precious ]

[ "$failures" -eq 0 ]
