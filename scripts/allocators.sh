# The allocator list of make compare and make validate (ALLOCATORS=FILE): one line
# "name /path/to/lib.so" per manager, "#" comment lines and blank lines ignored. Each
# listed library runs through the preload build under that name.

# read_allocators BIN FILE: checks the whole list before any work, each library
# through the preload build's own start-up check, and writes "name<TAB>path" lines.
# Returns 1, with the reasons on standard error, when a line is not usable.
read_allocators() {
  bin=$1
  file=$2
  if [ ! -f "$file" ] || [ ! -r "$file" ]; then
    echo "The allocator list '$file' cannot be read" >&2
    return 1
  fi
  if [ ! -x "$bin/quillbar-vu-preload" ]; then
    echo "The allocator list needs $bin/quillbar-vu-preload, which is not built" >&2
    return 1
  fi
  bad=0
  number=0
  names=" "
  set -f
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    # shellcheck disable=SC2086 # the line's words
    set -- $line
    case "$1" in '' | '#'*) continue ;; esac
    if [ $# -ne 2 ]; then
      echo "$file:$number: expected 'name /path/to/lib.so', found '$line'" >&2
      bad=1
      continue
    fi
    case "$names" in *" $1 "*)
      echo "$file:$number: the name '$1' is listed twice" >&2
      bad=1
      continue ;;
    esac
    names="$names$1 "
    if ! why=$("$bin/quillbar-vu-preload" --allocator "$2" --mm-name "$1" --version 2>&1 >/dev/null </dev/null); then
      echo "$file:$number: $why" >&2
      bad=1
      continue
    fi
    printf '%s\t%s\n' "$1" "$2"
  done < "$file"
  set +f
  return $bad
}
