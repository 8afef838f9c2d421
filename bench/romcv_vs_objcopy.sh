#!/usr/bin/env bash
# Times romcv converting a 60 KB com image to Intel hex against
# `objcopy -I binary -O ihex` on the same image, side by side.
#
#   bench/romcv_vs_objcopy.sh [path/to/romcv] [rounds] [runs-per-round]
#
# romcv defaults to $ROMCV, else build/romcv or build-bench/romcv of this tree.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
romcv=${1:-${ROMCV:-}}
if [[ -z "$romcv" ]]; then
  for c in "$here/build-bench/romcv" "$here/build/romcv"; do
    [[ -x "$c" ]] && { romcv=$c; break; }
  done
fi
rounds=${2:-7}
runs=${3:-20}
objcopy=$(command -v objcopy || true)
[[ -n "$romcv" && -x "$romcv" ]] || { echo "romcv not found; give its path as the first argument" >&2; exit 2; }
[[ -n "$objcopy" ]] || { echo "objcopy not found (binutils)" >&2; exit 2; }
romcv=$(cd "$(dirname "$romcv")" && pwd)/$(basename "$romcv")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The image: a com file linked at 0x100, 61440 bytes, its jump leading to
# the code at 0x103; code up to 0x8103, data from there to the end (0xF100).
{ printf '\xc3\x03\x01'; head -c 61437 /dev/urandom; } > prog.com
printf '0103 _Corg_\r\n8103 _Cend_\r\n8103 _Dorg_\r\nF100 _Dend_\r\nF100 _Uorg_\r\nF100 _Uend_\r\n' > prog.sym

# Both outputs must hold the same bytes before their speed means anything.
"$romcv" prog.com >/dev/null
"$objcopy" -I binary -O ihex prog.com ref.hex
"$objcopy" -I ihex -O binary prog.hex back.bin
"$objcopy" -I ihex -O binary ref.hex ref.bin
cmp -s back.bin prog.com || { echo "romcv's records do not read back as the image" >&2; exit 1; }
cmp -s ref.bin prog.com || { echo "objcopy's records do not read back as the image" >&2; exit 1; }
echo "image: $(stat -c %s prog.com) bytes; romcv: $(stat -c %s prog.hex) bytes of hex, objcopy: $(stat -c %s ref.hex)"

now() { date +%s%N; }
# Mean nanoseconds of one conversion over $runs runs. Mode "fresh" writes
# each run to a new file name (the usual case: no output yet, or one written
# long ago); mode "overwrite" writes every run over the file the run before
# wrote.
time_romcv() {
  local mode=$1 t0 t1 i out=prog.hex
  t0=$(now)
  for ((i = 0; i < runs; i++)); do
    [[ $mode == fresh ]] && out=r$i.hex
    "$romcv" prog.com "$out" >/dev/null
  done
  t1=$(now)
  echo $(((t1 - t0) / runs))
}
time_objcopy() {
  local mode=$1 t0 t1 i out=ref.hex
  t0=$(now)
  for ((i = 0; i < runs; i++)); do
    [[ $mode == fresh ]] && out=o$i.hex
    "$objcopy" -I binary -O ihex prog.com "$out"
  done
  t1=$(now)
  echo $(((t1 - t0) / runs))
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for mode in fresh overwrite; do
  echo
  echo "output: $mode file ($rounds rounds of $runs runs each, mean per conversion)"
  printf '%-6s %14s %14s %8s\n' round "romcv (us)" "objcopy (us)" ratio
  total_r=0
  total_o=0
  for ((round = 1; round <= rounds; round++)); do
    r=$(time_romcv "$mode")
    o=$(time_objcopy "$mode")
    rm -f r*.hex o*.hex
    total_r=$((total_r + r))
    total_o=$((total_o + o))
    printf '%-6s %14d %14d %8s\n' "$round" $((r / 1000)) $((o / 1000)) "$(ratio "$r" "$o")"
  done
  printf '%-6s %14d %14d %8s\n' mean $((total_r / rounds / 1000)) $((total_o / rounds / 1000)) \
    "$(ratio "$total_r" "$total_o")"
done
echo
echo "ratio = romcv time / objcopy time; below 1 means romcv is faster."
echo "Over an existing file romcv truncates it in place (the file keeps its links,"
echo "permissions and symlink target); objcopy unlinks it and makes a new one."

if command -v hyperfine >/dev/null; then
  echo
  hyperfine -N --warmup 5 --runs 200 \
    --prepare 'rm -f prog.hex' "$romcv prog.com" \
    --prepare 'rm -f ref.hex' "$objcopy -I binary -O ihex prog.com ref.hex"
fi
