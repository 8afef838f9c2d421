#!/usr/bin/env bash
# Times a whole linker run that takes 1,000 modules from a library against
# `cat` reading the same input files, side by side.
#
#   bench/link_vs_cat.sh [path/to/build-dir] [runs]
#
# The build directory (default build-release, else build) must hold linker
# and mkobj. The link: main.o calls f0000 ... f0999; lib.lib holds the 1,000
# modules f0000 ... f0999 (40 bytes of code, 8 of data each), listed in the
# order the calls need them, so one walk of the directory loads them all.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-}
if [[ -z "$build" ]]; then
  for c in "$here/build-release" "$here/build"; do
    [[ -x "$c/linker" ]] && { build=$c; break; }
  done
fi
runs=${2:-50}
[[ -n "$build" && -x "$build/linker" && -x "$build/mkobj" ]] || { echo "give a build directory with linker and mkobj" >&2; exit 2; }
build=$(cd "$build" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

{
  echo "module main"
  echo "  global main code 0"
  for ((i = 0; i < 1000; i++)); do printf '  extern f%04d\n' "$i"; done
  for ((i = 0; i < 1000; i++)); do printf '  call\n  word f%04d\n' "$i"; done
  echo "  bytes c9"
  echo "  entry main"
  echo "  end"
} > main.txt
{
  echo "library"
  for ((i = 0; i < 1000; i++)); do
    printf 'module m%04d\n  global f%04d code 0\n  global v%04d data 0\n' "$i" "$i" "$i"
    printf '  bytes 21 00 00 11 01 00 19 22\n  word v%04d\n  bytes 7e 23 b6 c8 3e 00 32 00 00 06 08 0e 00 cd 05 00 10 f9\n' "$i"
    printf '  bytes 2a 00 00 22 00 00 e5 d1 eb 09 c9 00\n  to-data\n  bytes 00 01 02 03 04 05 06 07\n  end\n'
  done
} > lib.txt
"$build/mkobj" main.txt -o main.o
"$build/mkobj" lib.txt -o lib.lib

"$build/linker" -t main.o lib.lib > link.out
grep -q "^Base: 0100   Code: a7f9  Data: 1f40" link.out || { cat link.out; echo "the link did not take the 1,000 modules" >&2; exit 1; }
echo "inputs: main.o $(stat -c %s main.o) bytes, lib.lib $(stat -c %s lib.lib) bytes; image $(stat -c %s main.com) bytes"

now() { date +%s%N; }
mean() {  # mean nanoseconds of one run of the command
  local t0 t1 i
  t0=$(now)
  for ((i = 0; i < runs; i++)); do "$@" > /dev/null; done
  t1=$(now)
  echo $(((t1 - t0) / runs))
}
l=$(mean "$build/linker" -t main.o lib.lib)
c=$(mean cat main.o lib.lib)
echo "linker: $((l / 1000)) us, cat: $((c / 1000)) us, ratio $(awk -v a="$l" -v b="$c" 'BEGIN { printf "%.2f", a / b }')"
