#!/usr/bin/env bash
# Times the assembler against two independent tool chains, side by side:
#   1. one generated source of 100,000 lines: zlas against z80asm;
#   2. one generated program of 1,000 modules, assembled and linked:
#      zlas + linker against sdasz80 + sdldz80.
# Before anything is timed, each side's output is checked: the big source
# linked as a bare image must equal z80asm's bytes, and both programs must
# assemble and link without a message.
#
#   bench/zlas_vs_peers.sh [build-dir] [runs]
#
# build-dir defaults to build-bench, else build, of this tree. Uses hyperfine
# when it is installed, else plain repeated timing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-}
if [[ -z "$build" ]]; then
  for c in "$here/build-bench" "$here/build"; do
    [[ -x "$c/asm/zlas" ]] && { build=$c; break; }
  done
fi
runs=${2:-5}
[[ -n "$build" && -x "$build/asm/zlas" && -x "$build/linker" ]] ||
  { echo "zlas and linker not found; give the build directory as the first argument" >&2; exit 2; }
build=$(cd "$build" && pwd)
zlas=$build/asm/zlas
linker=$build/linker
for tool in z80asm sdasz80 sdldz80; do
  command -v $tool >/dev/null || { echo "$tool not found (Debian packages z80asm, sdcc)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- 1. one large source ------------------------------------------------------
mkdir "$work/big" && cd "$work/big"
awk -v blocks=5000 -f "$here/bench/gen_big_source.awk" > big.asm
"$zlas" --z80 -o big.o big.asm
"$linker" -o big.bin big.o > /dev/null
z80asm -o ref.bin big.asm
cmp -s big.bin ref.bin || { echo "zlas and z80asm disagree on the big source" >&2; exit 1; }
echo "big source: $(wc -l < big.asm) lines, $(stat -c %s ref.bin) bytes of code; zlas and z80asm agree"

# --- 2. a program of many modules ----------------------------------------------
mkdir "$work/mods" && cd "$work/mods"
awk -v modules=1000 -f "$here/bench/gen_modules.awk"
cat > ours.sh <<SH
for f in m*.asm; do "$zlas" --z80 "\$f" || exit 1; done
"$linker" -o prog.com m*.o > /dev/null
SH
cat > theirs.sh <<'SH'
for f in m*.s; do sdasz80 -o "$f" || exit 1; done
sdldz80 -n -i prog.ihx m*.rel > /dev/null
SH
bash ours.sh && bash theirs.sh
[[ -s prog.com && -s prog.ihx ]] || { echo "a side of the module benchmark made no program" >&2; exit 1; }
echo "modules: $(ls m*.asm | wc -l) sources; prog.com $(stat -c %s prog.com) bytes"

# --- timing --------------------------------------------------------------------
now() { date +%s%N; }
# Prints the fastest and the mean of $runs runs of the command, in ms.
plain_time() {
  local best=0 total=0 t0 t1 d i
  for ((i = 0; i < runs; i++)); do
    t0=$(now); bash -c "$1" > /dev/null 2>&1; t1=$(now)
    d=$(((t1 - t0) / 1000000)); total=$((total + d))
    ((best == 0 || d < best)) && best=$d
  done
  printf '  %-40s min %6d ms   mean %6d ms\n' "$2" "$best" $((total / runs))
}
if command -v hyperfine >/dev/null; then
  cd "$work/big"
  hyperfine --runs "$runs" --warmup 1 -n "zlas (100k lines)" "$zlas --z80 -o big.o big.asm" \
    -n "z80asm (100k lines)" "z80asm -o ref.bin big.asm"
  cd "$work/mods"
  hyperfine --runs "$runs" --warmup 1 -n "zlas + linker (1000 modules)" "bash ours.sh" \
    -n "sdasz80 + sdldz80 (1000 modules)" "bash theirs.sh"
else
  echo "one large source ($runs runs):"
  cd "$work/big"
  plain_time "$zlas --z80 -o big.o big.asm" "zlas"
  plain_time "z80asm -o ref.bin big.asm" "z80asm"
  echo "1000 modules, assembled and linked ($runs runs):"
  cd "$work/mods"
  plain_time "bash ours.sh" "zlas + linker"
  plain_time "bash theirs.sh" "sdasz80 + sdldz80"
fi
