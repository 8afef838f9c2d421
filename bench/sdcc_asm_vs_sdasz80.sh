#!/usr/bin/env bash
# Times zlas on SDCC's assembly against SDCC's own assembler, sdasz80, on the
# same modules: the C files of SDCC's library (Debian's sdcc-libraries) and
# the C programs of tests/sdcc/programs, compiled here with sdcc -mz80 -S.
#   1. every module, one run of each assembler per module;
#   2. the largest module alone, many times over.
# Before anything is timed both assemblers must take every module.
#
#   bench/sdcc_asm_vs_sdasz80.sh [build-dir] [runs]
#
# build-dir defaults to build-bench, else build, of this tree. Uses hyperfine
# when it is installed, else plain repeated timing; the ratio of the means is
# printed at the end, of the wall time and of the CPU time the processes use.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-}
if [[ -z "$build" ]]; then
  for c in "$here/build-bench" "$here/build"; do
    [[ -x "$c/asm/zlas" ]] && { build=$c; break; }
  done
fi
runs=${2:-5}
[[ -n "$build" && -x "$build/asm/zlas" ]] ||
  { echo "zlas not found; give the build directory as the first argument" >&2; exit 2; }
zlas=$(cd "$build" && pwd)/asm/zlas
for tool in sdcc sdasz80; do
  command -v $tool >/dev/null || { echo "$tool not found (Debian package sdcc)" >&2; exit 2; }
done
src=/usr/share/sdcc/lib/src
[[ -d $src ]] || { echo "$src not found (Debian package sdcc-libraries)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The modules: whatever sdcc compiles for the Z80 and sdasz80 takes.
for c in "$src"/*.c "$here"/tests/sdcc/programs/*.c; do
  m=$(basename "$c" .c)
  sdcc -mz80 --std-c11 -S -o "$m.asm" "$c" > /dev/null 2>&1 || { rm -f "$m.asm"; continue; }
  sdasz80 -g -o "$m.rel" "$m.asm" > /dev/null 2>&1 || rm -f "$m.asm" "$m.rel"
done
for m in *.asm; do "$zlas" --sdcc -o "${m%.asm}.o" "$m" || { echo "zlas refused $m" >&2; exit 1; }; done
count=$(ls *.asm | wc -l)
lines=$(cat *.asm | wc -l)
big=$(wc -l *.asm | sort -n | tail -2 | head -1 | awk '{print $2}')
echo "modules: $count, $lines lines in all; the largest: $big ($(wc -l < "$big") lines); both assemblers take every one"

# Each timed script first removes what it writes: a file renamed over an
# existing one makes ext4 flush it at once (its replace-by-rename rule), which
# would time the disk rather than the assembler.
cat > ours.sh <<SH
rm -f *.o *.names
for f in *.asm; do "$zlas" --sdcc -o "\${f%.asm}.o" "\$f" || exit 1; done
SH
cat > theirs.sh <<'SH'
rm -f *.rel
for f in *.asm; do sdasz80 -g -o "${f%.asm}.rel" "$f" || exit 1; done
SH
cat > ours_big.sh <<SH
for i in \$(seq 20); do rm -f big.o big.names; "$zlas" --sdcc -o big.o "$big" || exit 1; done
SH
cat > theirs_big.sh <<SH
for i in \$(seq 20); do rm -f big.rel; sdasz80 -g -o big.rel "$big" || exit 1; done
SH

# The mean over $runs runs of the script's wall time and of its CPU time
# (user and system, of every process it starts), in ms.
measure() {
  local wall=0 cpu=0 i out
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -o time.txt -f "%e %U %S" bash "$1" > /dev/null 2>&1
    out=$(tail -1 time.txt)
    wall=$(awk -v a="$wall" -v o="$out" 'BEGIN{split(o, f, " "); print a + f[1] * 1000}')
    cpu=$(awk -v a="$cpu" -v o="$out" 'BEGIN{split(o, f, " "); print a + (f[2] + f[3]) * 1000}')
  done
  awk -v w="$wall" -v c="$cpu" -v n="$runs" 'BEGIN{printf "%d %d", w / n, c / n}'
}
if command -v hyperfine >/dev/null; then
  hyperfine --runs "$runs" --warmup 1 -n "zlas ($count modules)" "bash ours.sh" -n "sdasz80 ($count modules)" "bash theirs.sh"
  hyperfine --runs "$runs" --warmup 1 -n "zlas (largest, 20 times)" "bash ours_big.sh" \
    -n "sdasz80 (largest, 20 times)" "bash theirs_big.sh"
fi
row() {
  local ow oc tw tc
  read -r ow oc <<< "$(measure "$2")"
  read -r tw tc <<< "$(measure "$3")"
  printf '%-30s %7d ms %7d ms %6s   %7d ms %7d ms %6s\n' "$1" "$ow" "$tw" \
    "$(awk -v x="$ow" -v y="$tw" 'BEGIN{printf "%.2f", y / (x ? x : 1)}')" "$oc" "$tc" \
    "$(awk -v x="$oc" -v y="$tc" 'BEGIN{printf "%.2f", y / (x ? x : 1)}')"
}
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time not found (Debian package time)" >&2; exit 2; }
printf '%-30s %10s %10s %6s   %10s %10s %6s\n' "mean of $runs runs" "zlas" "sdasz80" "ratio" "zlas CPU" "sdas CPU" "ratio"
row "$count modules, one run each" ours.sh theirs.sh
row "largest module, 20 runs" ours_big.sh theirs_big.sh
echo "(ratio: sdasz80's time over zlas's; above 1, zlas is faster. CPU: user and system time"
echo " of all the processes; wall time counts the shell's loop and the machine's load too)"
