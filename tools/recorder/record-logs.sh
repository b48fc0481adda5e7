#!/bin/bash
# Records the named replay logs that are missing from BIN_DIR.
#
#   record-logs.sh [--tools DIR] BIN_DIR [LOG_NAME...]
#
# Each log is the usage recorder's record of a real program of a Debian package
# running a workload of tools/recorder/workloads/. Missing packages are installed
# with apt-get (through sudo when not root). The recorder library, the shims and
# quillbar-logstat are taken from --tools DIR (default BIN_DIR).
#
# Recordings repeat byte for byte on any machine: inputs come from fixed seeds,
# every program runs in a fixed folder with a fixed environment (env -i) and umask,
# with address-space randomisation off (setarch -R), Python's hash seed fixed and
# its small-object allocator off, PHP's own allocator off, libxml2's dictionary
# seed fixed through a constant clock, and the file system made the same for every
# program (the stable-files shim: stat fields that do not depend on the machine or
# on earlier reads, directories listed in name order).
set -euo pipefail

ALL_LOGS=(
  Reservations_System_MMUsage.log
  XMLParser_MMUsage.log
  Document_Classification_MMUsage.log
  Corvane_MMUsage.log
  TesselCom+Server_MMUsage.log
  WebBroker_MMUsage.log
  TwinView3_MMUsage.log
)
# Logs that the multi-threaded replays play in up to 16 threads at once.
MULTI_THREADED="Corvane_MMUsage.log TesselCom+Server_MMUsage.log WebBroker_MMUsage.log TwinView3_MMUsage.log"

# The recordings run here, whatever BIN_DIR is: file names that a workload sees
# shape its allocations, so they must not depend on where the logs go or who
# records. The folder must be the recording user's own (checked before use).
WORK_ROOT=/tmp/quillbar-recorder

usage() {
  echo "usage: $0 [--tools DIR] BIN_DIR [LOG_NAME...]" >&2
  echo "log names: ${ALL_LOGS[*]}" >&2
  exit 2
}

fail() {
  echo "record-logs: $*" >&2
  exit 1
}

tools=""
while [ $# -gt 0 ]; do
  case "$1" in
    --tools) [ $# -ge 2 ] || usage; tools=$2; shift 2 ;;
    -h|--help) usage ;;
    --) shift; break ;;
    -*) echo "record-logs: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage
bin_dir=$1
shift
tools=${tools:-$bin_dir}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

recipe_of() {
  case "$1" in
    Reservations_System_MMUsage.log) echo reservations ;;
    XMLParser_MMUsage.log) echo xmlparser ;;
    Document_Classification_MMUsage.log) echo docclass ;;
    Corvane_MMUsage.log) echo corvane ;;
    TesselCom+Server_MMUsage.log) echo tessel ;;
    WebBroker_MMUsage.log) echo webbroker ;;
    TwinView3_MMUsage.log) echo twinview ;;
    *) return 1 ;;
  esac
}

packages_of() {
  case "$1" in
    reservations) echo sqlite3 python3 ;;
    xmlparser) echo libxml2-utils python3 ;;
    corvane) echo php-cli ;;
    *) echo python3 ;;
  esac
}

# ---------------------------------------------------------------- the recipes
# prepare_NAME WORK writes the unrecorded inputs into WORK/in; command_NAME WORK
# prints the recorded command, one argument a line, then its standard input.

prepare_reservations() {
  /usr/bin/python3 "$1/in/reservations_gen.py" "$1/in" 60
  /usr/bin/sqlite3 "$1/in/hotel.db" < "$1/in/hotel.sql" > /dev/null
}
command_reservations() {
  printf '%s\n' /usr/bin/sqlite3 "$1/in/hotel.db" --stdin "$1/in/workload.sql"
}

prepare_xmlparser() {
  /usr/bin/python3 "$1/in/spreadsheet_gen.py" "$1/in" 11000000
}
command_xmlparser() {
  printf '%s\n' /usr/bin/xmllint --nocompact --shell "$1/in/sales.fods" --stdin "$1/in/edit.txt"
}

prepare_docclass() {
  /usr/bin/python3 "$1/in/corpus_gen.py" "$1/in" 550
}
command_docclass() {
  printf '%s\n' /usr/bin/python3 -S -s -B "$1/in/docclass.py" "$1/in/corpus" "$1/in/queries.txt" \
    --stdin /dev/null
}

prepare_corvane() { :; }
command_corvane() {
  printf '%s\n' /usr/bin/php -n -d memory_limit=-1 "$1/in/corvane.php" "$1/out/site" 300 \
    --stdin /dev/null
}

prepare_tessel() { :; }
command_tessel() {
  printf '%s\n' /usr/bin/python3 -S -s -B "$1/in/tessel_server.py" 1500 --stdin /dev/null
}

prepare_webbroker() { :; }
command_webbroker() {
  printf '%s\n' /usr/bin/python3 -S -s -B "$1/in/webbroker.py" 2000 --stdin /dev/null
}

prepare_twinview() {
  /usr/bin/python3 "$1/in/twinview_gen.py" "$1/in" 200
}
command_twinview() {
  printf '%s\n' /usr/bin/python3 -S -s -B "$1/in/twinview.py" "$1/in/left.pas" "$1/in/right.pas" 60 \
    --stdin /dev/null
}

# ------------------------------------------------------------------ recording

ensure_packages() {
  local missing=() p
  for p in "$@"; do
    if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != installed ]; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "record-logs: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
}

# Records one log into bin_dir; prints its quillbar-logstat line.
record_one() {
  local log=$1 recipe work lock
  recipe=$(recipe_of "$log")
  work=$WORK_ROOT/$recipe
  # One recording of a recipe at a time: they share the fixed folder. The lock is
  # made without following a link (noclobber creates it exclusively) and opened
  # read-only, so that nothing is ever written through a link planted in its place.
  local lock_file="$WORK_ROOT/$recipe.lock"
  [ ! -L "$lock_file" ] || fail "$lock_file is a link: remove it, then run again"
  (set -o noclobber; : > "$lock_file") 2> /dev/null || true
  if [ -L "$lock_file" ] || [ ! -f "$lock_file" ]; then
    fail "$lock_file is not a regular file: remove it, then run again"
  fi
  exec {lock}< "$lock_file"
  flock "$lock"
  rm -rf "$work"
  mkdir -p "$work/lib" "$work/in" "$work/out" "$work/home"
  cp "$tools/libquillbar-recorder.so" "$tools/libquillbar-fixedclock.so" "$tools/libquillbar-stablefiles.so" \
    "$work/lib/"
  cp "$here"/workloads/*.py "$here"/workloads/*.php "$work/in/"
  "prepare_$recipe" "$work"

  local args=() stdin="" line seen_stdin=0
  while IFS= read -r line; do
    if [ "$seen_stdin" = 1 ]; then stdin=$line; seen_stdin=2
    elif [ "$line" = --stdin ]; then seen_stdin=1
    else args+=("$line"); fi
  done < <("command_$recipe" "$work")

  local preload="$work/lib/libquillbar-recorder.so $work/lib/libquillbar-stablefiles.so"
  [ "$recipe" != xmlparser ] || preload="$preload $work/lib/libquillbar-fixedclock.so"
  local status=0
  (cd "$work/out" && umask 022 && setarch "$(uname -m)" -R env -i \
      PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC \
      PYTHONHASHSEED=0 PYTHONMALLOC=malloc PYTHONDONTWRITEBYTECODE=1 USE_ZEND_ALLOC=0 \
      LD_PRELOAD="$preload" QUILLBAR_RECORD_FILE="$work/$log" \
      "${args[@]}" < "$stdin" > "$work/stdout.txt" 2> "$work/stderr.txt") || status=$?
  if [ "$status" -ne 0 ]; then
    echo "record-logs: $log: ${args[0]} exited with status $status" >&2
    tail -n 20 "$work/stderr.txt" >&2
    return 1
  fi
  if grep -q '^quillbar-recorder:' "$work/stderr.txt"; then
    grep '^quillbar-recorder:' "$work/stderr.txt" >&2
    return 1
  fi
  local stats
  stats=$("$tools/quillbar-logstat" "$work/$log") || return 1
  cp "$work/$log" "$bin_dir/$log.partial"
  mv -f "$bin_dir/$log.partial" "$bin_dir/$log"
  rm -rf "$work"
  echo "${stats/#$work\//}"
}

for log in "$@"; do
  recipe_of "$log" > /dev/null || fail "unknown log name $log (known: ${ALL_LOGS[*]})"
done
[ $# -gt 0 ] || set -- "${ALL_LOGS[@]}"

mkdir -p "$bin_dir"
bin_dir=$(cd "$bin_dir" && pwd)
missing=()
for log in "$@"; do
  [ -s "$bin_dir/$log" ] || missing+=("$log")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "record-logs: all named logs present in $bin_dir"
  exit 0
fi

# The work folder holds the libraries that every recorded program loads: one that
# another user made first, or a link, could hand them other code.
own_work_root() {
  if [ ! -e "$WORK_ROOT" ] && [ ! -L "$WORK_ROOT" ]; then
    mkdir -m 700 "$WORK_ROOT" 2> /dev/null || [ -d "$WORK_ROOT" ] ||
      fail "cannot create the work folder $WORK_ROOT"
  fi
  if [ -L "$WORK_ROOT" ] || [ ! -d "$WORK_ROOT" ]; then
    fail "$WORK_ROOT is not a folder (a link or a file): remove it, then run again"
  fi
  local owner mode
  read -r owner mode < <(stat -c '%u %a' -- "$WORK_ROOT")
  if [ "$owner" != "$(id -u)" ]; then
    fail "$WORK_ROOT belongs to another user (uid $owner): remove it, then run again"
  fi
  if [ $((8#$mode & 8#022)) -ne 0 ]; then
    fail "$WORK_ROOT can be written by other users (mode $mode): remove it, then run again"
  fi
}
# Before anything else is done for the recording: no package is installed for a
# folder that will be refused.
own_work_root

for f in libquillbar-recorder.so libquillbar-fixedclock.so libquillbar-stablefiles.so quillbar-logstat; do
  [ -e "$tools/$f" ] || fail "$tools/$f not found: build the project first"
done
tools=$(cd "$tools" && pwd)

packages=(util-linux)
for log in "${missing[@]}"; do
  read -r -a more <<< "$(packages_of "$(recipe_of "$log")")"
  packages+=("${more[@]}")
done
ensure_packages "${packages[@]}"

results=$(mktemp -d "$WORK_ROOT/results.XXXXXX")
trap 'rm -rf "$results"' EXIT
echo "record-logs: recording ${missing[*]} into $bin_dir"
pids=()
for log in "${missing[@]}"; do
  record_one "$log" > "$results/$(recipe_of "$log")" 2>&1 &
  pids+=($!)
done
failed=0
echo "file bytes records allocs reallocs frees slots peak_bytes"
for i in "${!missing[@]}"; do
  log=${missing[$i]}
  result="$results/$(recipe_of "$log")"
  if wait "${pids[$i]}"; then
    cat "$result"
    peak=$(awk '{print $8}' "$result")
    bytes=$(awk '{print $2}' "$result")
    if [ "$bytes" -lt $((10 << 20)) ] || [ "$bytes" -gt $((40 << 20)) ]; then
      echo "record-logs: warning: $log has $bytes bytes, outside 10 to 40 MB" >&2
    fi
    case " $MULTI_THREADED " in
      *" $log "*)
        [ "$peak" -lt $((60 << 20)) ] ||
          echo "record-logs: warning: $log peaks at $peak live bytes, 60 MB or more" >&2 ;;
    esac
  else
    cat "$result" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || fail "some logs could not be recorded"
