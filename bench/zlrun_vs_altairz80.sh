#!/usr/bin/env bash
# zlrun against simh's altairz80 on the same com programs, side by side:
#   start-up: a program that returns at once, run many times (the cost of
#             a short run: process, machine set-up, loading);
#   speed:    a counting loop of a known number of T-states, as T-states per
#             second of each (zlrun --cycles counts them; the loop's count is
#             also worked out below from the Z80's instruction timings).
#
#   bench/zlrun_vs_altairz80.sh [path/to/zlrun] [rounds] [runs-per-round]
#
# zlrun defaults to $ZLRUN, else build-bench/runner/zlrun or build/runner/zlrun.
# Needs z80asm (to assemble the programs) and altairz80 (Debian: simh).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
zlrun=${1:-${ZLRUN:-}}
if [[ -z "$zlrun" ]]; then
  for c in "$here/build-bench/runner/zlrun" "$here/build/runner/zlrun"; do
    [[ -x "$c" ]] && { zlrun=$c; break; }
  done
fi
rounds=${2:-5}
runs=${3:-50}
altair=$(command -v altairz80 || true)
z80asm=$(command -v z80asm || true)
[[ -n "$zlrun" && -x "$zlrun" ]] || { echo "zlrun not found; give its path as the first argument" >&2; exit 2; }
[[ -n "$altair" ]] || { echo "altairz80 not found (Debian: simh)" >&2; exit 2; }
[[ -n "$z80asm" ]] || { echo "z80asm not found (Debian: z80asm)" >&2; exit 2; }
zlrun=$(cd "$(dirname "$zlrun")" && pwd)/$(basename "$zlrun")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf '        org 100h\n        ret\n' > empty.asm
# 30000 rounds of: LD D,0 (7), 256 x (DEC D 4, JP NZ 10), DEC BC (6), LD A,B (4),
# OR C (4), JP NZ (10); with LD BC (10) and RET (10): 30000 * 3615 + 20.
cat > loop.asm <<'ASM'
        org 100h
        ld bc,30000
outer:  ld d,0
inner:  dec d
        jp nz,inner
        dec bc
        ld a,b
        or c
        jp nz,outer
        ret
ASM
"$z80asm" -o empty.com empty.asm
"$z80asm" -o loop.com loop.asm
expected=$((30000 * 3615 + 20))

# altairz80's machine: the program at 100h, a HALT at 0 where its RET leads.
machine() {
  printf 'set cpu z80\nset cpu stoponhalt\nset cpu noaltairrom\nset cpu nommu\n'
  printf 'load %s 100\nd 0 76\nd sp fdfe\nd fdfe 0\nd fdff 0\ngo 100\nexit\n' "$1"
}
machine empty.com > empty.sim
machine loop.com > loop.sim

# Both must run the loop to its end before their speed means anything.
counted=$("$zlrun" --cycles loop.com 2>&1 >/dev/null | sed -n 's/^zlrun: \([0-9]*\) T-states$/\1/p')
[[ "$counted" == "$expected" ]] || { echo "zlrun counts $counted T-states, the timings give $expected" >&2; exit 1; }
"$altair" -q loop.sim < /dev/null | grep -q 'HALT instruction, PC: 00000' ||
  { echo "altairz80 did not end the loop at the warm boot" >&2; exit 1; }

now() { date +%s%N; }
# Mean nanoseconds of one run over $2 runs of the command "$1".
mean_ns() {
  local t0 t1 i
  t0=$(now)
  for ((i = 0; i < $2; i++)); do eval "$1" >/dev/null 2>&1 < /dev/null; done
  t1=$(now)
  echo $(((t1 - t0) / $2))
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mhz() { awk -v t="$expected" -v ns="$1" 'BEGIN { printf "%.0f", t / ns * 1000 }'; }

echo "start-up: a program that returns at once ($rounds rounds of $runs runs, mean per run)"
printf '%-6s %14s %16s %8s\n' round "zlrun (us)" "altairz80 (us)" ratio
tz=0
ta=0
for ((round = 1; round <= rounds; round++)); do
  z=$(mean_ns "'$zlrun' empty.com" "$runs")
  a=$(mean_ns "'$altair' -q empty.sim" "$runs")
  tz=$((tz + z))
  ta=$((ta + a))
  printf '%-6s %14d %16d %8s\n' "$round" $((z / 1000)) $((a / 1000)) "$(ratio "$a" "$z")"
done
printf '%-6s %14d %16d %8s\n' mean $((tz / rounds / 1000)) $((ta / rounds / 1000)) "$(ratio "$ta" "$tz")"

echo
echo "speed: $expected T-states of a counting loop ($rounds rounds, one run each)"
printf '%-6s %10s %12s %14s %16s %8s\n' round "zlrun (ms)" "zlrun (MHz)" "altairz80 (ms)" "altairz80 (MHz)" ratio
tz=0
ta=0
for ((round = 1; round <= rounds; round++)); do
  z=$(mean_ns "'$zlrun' loop.com" 1)
  a=$(mean_ns "'$altair' -q loop.sim" 1)
  tz=$((tz + z))
  ta=$((ta + a))
  printf '%-6s %10d %12s %14d %16s %8s\n' "$round" $((z / 1000000)) "$(mhz "$z")" $((a / 1000000)) "$(mhz "$a")" \
    "$(ratio "$a" "$z")"
done
printf '%-6s %10d %12s %14d %16s %8s\n' mean $((tz / rounds / 1000000)) "$(mhz $((tz / rounds)))" \
  $((ta / rounds / 1000000)) "$(mhz $((ta / rounds)))" "$(ratio "$ta" "$tz")"
echo
echo "ratio = altairz80 time / zlrun time; above 1 means zlrun is faster."
echo "MHz = emulated T-states per microsecond of wall time (a real Z80 runs at 2 to 6)."
