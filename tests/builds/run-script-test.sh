#!/bin/sh
# scripts/run.sh without a display: the scores are printed after a batch that ended
# with a failed benchmark, and the script ends with the batch's exit code. The
# program is a stand-in that records how it was called.
set -eu
# The test chooses every QUILLBAR_* setting: none of the user's reaches the script.
unset $(env | sed -n 's/^\(QUILLBAR_[A-Za-z0-9_]*\)=.*/\1/p')
script=$1
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
cat > "$bin/quillbar-vu-glibc" <<'PROGRAM'
#!/bin/sh
echo "called $*"
[ "$1" != -B ] || exit 1
PROGRAM
chmod +x "$bin/quillbar-vu-glibc"
status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY sh "$script" "$bin") || status=$?
echo "$out"
[ "$status" -eq 1 ] || { echo "FAILED: exit code $status, not the batch's 1"; exit 1; }
echo "$out" | grep -q "^called --scores$" || { echo "FAILED: no scores after the failed batch"; exit 1; }
echo ok
