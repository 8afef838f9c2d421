#!/usr/bin/env bash
# Times zlcc against SDCC's own tool chain on one C program of many modules
# (generated: each module a few functions of int and long arithmetic and a
# printf; main calls them all), in one run, side by side:
#   1. the whole chain: zlcc (sdcc -S, zlas, linker) against sdcc -c,
#      sdldz80 with z80.lib and a CP/M start-up and console routines
#      (bench/sdcc_cpm/), makebin;
#   2. the part after the compiler, from the same assembly files: zlas +
#      linker against sdasz80 + sdldz80 + makebin (zlas in one run over all
#      the sources, as zlcc runs it; sdasz80 once per source, as it takes
#      one source a run).
# Before anything is timed, both programs are run on simh's altairz80 (when
# it is installed) and must print the same lines.
#
#   bench/zlcc_vs_sdcc.sh [build-dir] [runs] [modules]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-}
if [[ -z "$build" ]]; then
  for c in "$here/build-bench" "$here/build"; do
    [[ -x "$c/driver/zlcc" ]] && { build=$c; break; }
  done
fi
runs=${2:-5}
modules=${3:-40}
[[ -n "$build" && -x "$build/driver/zlcc" && -f "$build/clib/c.lib" ]] ||
  { echo "zlcc and c.lib not found; give the build directory as the first argument" >&2; exit 2; }
build=$(cd "$build" && pwd)
zlcc=$build/driver/zlcc
zlas=$build/asm/zlas
linker=$build/linker
for tool in sdcc sdasz80 sdldz80 makebin; do
  command -v $tool >/dev/null || { echo "$tool not found (Debian package sdcc)" >&2; exit 2; }
done
z80lib=/usr/share/sdcc/lib/z80

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# --- the program -----------------------------------------------------------------
for ((i = 1; i <= modules; i++)); do
  cat > "m$i.c" <<C
#include <stdio.h>
static long scaled(long x) { return x * $i + (x >> 3) - $i; }
static int mixed(int x, int y) { int s = 0; for (int k = 0; k < y; k++) s += (x ^ k) * 3; return s; }
void f$i(void) { printf("%d: %ld %d %u\n", $i, scaled($i * 1000L), mixed($i, 10), (unsigned)(40000u / $i)); }
C
done
{
  for ((i = 1; i <= modules; i++)); do echo "void f$i(void);"; done
  echo "int main(void) {"
  for ((i = 1; i <= modules; i++)); do echo "  f$i();"; done
  echo "  return 0;"
  echo "}"
} > main.c
sources="main.c $(for ((i = 1; i <= modules; i++)); do printf 'm%d.c ' $i; done)"
for m in crt0 putchar getchar bdos; do sdasz80 -o $m.rel "$here/bench/sdcc_cpm/$m.s"; done
sdar -rc cpm.lib putchar.rel getchar.rel bdos.rel

cat > ours.sh <<SH
"$zlcc" -o ours.com $sources
SH
cat > theirs.sh <<SH
for f in $sources; do sdcc -mz80 -c "\$f" || exit 1; done
sdcc -mz80 --no-std-crt0 --code-loc 0x200 --data-loc 0 crt0.rel ${sources//.c/.rel} cpm.lib -o theirs.ihx
makebin -p theirs.ihx theirs.bin
SH
# The assembly of both, for the second comparison.
mkdir asm
for f in $sources; do sdcc -mz80 -S -o "asm/${f%.c}.s" "$f"; done
cat > ours_asm.sh <<SH
cd asm
"$zlas" --sdcc *.s
"$zlas" -o ../chain.o ../chain.asm
"$linker" -t -o ours.com "$build/runtime/cstart.o" *.o "$build/clib/c.lib" "$build/runtime/rt.lib" ../chain.o > /dev/null
SH
cat > theirs_asm.sh <<SH
cd asm
for f in *.s; do sdasz80 -g -o "\${f%.s}.rel" "\$f" || exit 1; done
sdldz80 -n -i theirs.ihx -b _CODE=0x200 -b _DATA=0 -k $z80lib -l z80 ../crt0.rel *.rel ../cpm.lib > /dev/null
makebin -p theirs.ihx theirs.bin
SH
printf '        .Z80\n        PUBLIC  __gsinit\n        CSEG\n__gsinit:\n        RET\n        END\n' > chain.asm

for side in ours.sh theirs.sh ours_asm.sh theirs_asm.sh; do
  bash $side || { echo "$side failed" >&2; exit 1; }
done
[[ -s ours.com && -s theirs.bin && -s asm/ours.com && -s asm/theirs.bin ]] ||
  { echo "a side of the benchmark made no program" >&2; exit 1; }
# SDCC's binary starts at address 0; the com program at 100h.
tail -c +257 theirs.bin > theirs.com
echo "program: $modules C modules and main; zlcc's com $(stat -c %s ours.com) bytes, SDCC's $(stat -c %s theirs.com)"

if command -v altairz80 >/dev/null; then
  run() {
    local dir
    dir=$(mktemp -d "$work/run.XXXX")
    cp "$1" "$dir/p.com"
    printf '\x76' > "$dir/halt.bin"
    # BDOS at 5: a jump to 0FE00h, which writes E to the console for C = 2
    # and returns; the warm boot at 0 is a HALT.
    printf '\x79\xfe\x02\xc0\x7b\xd3\x11\xc9' > "$dir/bdos.bin"
    cat > "$dir/m.sim" <<SIM
set cpu z80
set cpu stoponhalt
set cpu noaltairrom
set cpu nommu
set sio nomap
set sio tty
set sio quiet
load p.com 100
load bdos.bin fe00
d 0 76
d 5 c3
d 6 0
d 7 fe
d sp fdfe
set console log=s.log
echo ===S===
d pc 100
step 50000000
exit
SIM
    (cd "$dir" && altairz80 -q m.sim > /dev/null 2>&1)
    sed -n '/===S===/,/HALT instruction/p' "$dir/s.log" | sed '1d;$d'
  }
  run ours.com > ours.out
  run theirs.com > theirs.out
  cmp -s ours.out theirs.out || { echo "the two programs print differently" >&2; diff ours.out theirs.out >&2 || true; exit 1; }
  echo "both print the same $(wc -l < ours.out) lines on altairz80"
fi

# --- timing --------------------------------------------------------------------------
now() { date +%s%N; }
best_ms() {
  local best=0 t0 t1 d i
  for ((i = 0; i < runs; i++)); do
    t0=$(now); bash "$1" > /dev/null 2>&1; t1=$(now)
    d=$(((t1 - t0) / 1000000))
    ((best == 0 || d < best)) && best=$d
  done
  echo $best
}
report() {
  local a b
  a=$(best_ms "$1"); b=$(best_ms "$2")
  printf '  %-44s %6d ms\n  %-44s %6d ms\n  ratio %s\n' "$3" "$a" "$4" "$b" \
    "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f (ours / theirs)", (b ? a / b : 0) }')"
}
echo "whole chain, best of $runs:"
report ours.sh theirs.sh "zlcc" "sdcc -c + sdldz80 + makebin"
echo "after the compiler, best of $runs:"
report ours_asm.sh theirs_asm.sh "zlas --sdcc + linker" "sdasz80 + sdldz80 + makebin"
