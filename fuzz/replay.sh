#!/bin/sh
# Runs every file of the given directories through a fuzz target once, in a
# fixed order: no mutation, no new inputs, nothing written to the
# directories. Fails when the target reports anything.
#   replay.sh TARGET DIR...
set -eu
target=$1
shift
list=$(mktemp)
trap 'rm -f "$list"' EXIT
for dir in "$@"; do
  [ -d "$dir" ] && find "$dir" -type f ! -name '.*' | LC_ALL=C sort >>"$list"
done
count=$(wc -l <"$list")
if [ "$count" -eq 0 ]; then
  echo "no inputs in $*" >&2
  exit 1
fi
# -runs=1 per file name given: each is executed exactly once.
xargs "$target" -timeout=30 -rss_limit_mb=2048 <"$list"
echo "$count inputs replayed"
