#!/usr/bin/env bash
# Benchmarks of talpo, timed with hyperfine. Usage: bench/run.sh [TALPO]
# (default build/talpo). Sources are generated in a temporary directory that
# is removed at the end; nothing is written into the source tree.
#
#   labels  12,500 / 25,000 / 50,000 labels defined in ascending order, each on
#           an instruction line, every one used once before and once after its
#           definition. The time must grow linearly with the count.
#   long    a 200,000-line program of ordinary instructions.
#   peers   a 24,000-line program (57 KB of code, the most xa can hold) built
#           by talpo, xa and 64tass; their binaries must be identical.
#
# RUNS=n sets the number of timed runs per command (default 10).
set -euo pipefail

talpo=${1:-build/talpo}
runs=${RUNS:-10}

if [[ ! -x $talpo ]]; then
  echo "talpo binary not found at $talpo; build it first (make build)" >&2
  exit 1
fi
talpo=$(cd "$(dirname "$talpo")" && pwd)/$(basename "$talpo")
if ! command -v hyperfine >/dev/null; then
  echo "hyperfine not found; install with: apt-get install hyperfine" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/talpo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# N labels L00001 ... in ascending order. Each label line loads the next
# label (a forward reference: absolute in both passes), and every second line
# stores through the label before it (a backward reference).
gen_labels() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++) {
      printf "L%05d\tlda L%05d\n", i, (i < n ? i + 1 : 1)
      if (i % 2 == 0) printf "\tsta L%05d,x\n", i - 1
    }
  }'
}

# Blocks of eight instructions (19 bytes) under one label, with a backward
# jsr, a branch to the block's label and a forward jmp to the next block.
gen_program() {
  awk -v blocks="$1" 'BEGIN {
    for (i = 1; i <= blocks; i++) {
      b = sprintf("B%06d", i)
      printf "%s\tlda #$%02X\n", b, i % 256
      printf "\tsta $%02X,x\n", (i * 7) % 256
      printf "\tldy $%04X,x\n", (i * 263) % 65536
      printf "\tinc $%02X\n", (i * 3) % 256
      printf "\tjsr %s\n", b
      printf "\tcmp ($%02X),y\n", (i * 5) % 256
      printf "\tbne %s\n", b
      printf "\tjmp B%06d\n", i + 1
    }
    printf "B%06d\trts\n", blocks + 1
  }'
}

# Runs talpo once outside the timing, so that a broken build or an error in a
# generated source is reported instead of being timed.
check_talpo() {
  local out
  if ! out=$("$talpo" "$@" 2>&1); then
    echo "talpo $* failed:" >&2
    echo "$out" | tail -5 >&2
    exit 1
  fi
}

# Prints the mean time per label of each run of a hyperfine JSON export.
per_label() {
  command -v python3 >/dev/null || return 0
  python3 - "$1" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = None
for r in results:
    n = int(r["parameters"]["n"])
    us = r["mean"] / n * 1e6
    base = base or us
    print(f"  {n:6d} labels: {r['mean'] * 1000:8.1f} ms, {us:6.2f} us per label ({us / base:4.2f}x)")
EOF
}

echo "== labels: defined in ascending order, with forward and backward references"
for n in 12500 25000 50000; do
  gen_labels "$n" > "labels_$n.asm"
  check_talpo "labels_$n.asm" -cre
done
hyperfine --warmup 1 --runs "$runs" -N --export-json labels.json \
  --parameter-list n 12500,25000,50000 \
  "$talpo labels_{n}.asm -cre"
echo "Per label (a linear assembler keeps this flat):"
per_label labels.json

echo
echo "== long: 200,000 instruction lines"
gen_program 25000 > long.asm
check_talpo long.asm
hyperfine --warmup 1 --runs "$runs" -N \
  -n "talpo, listing and symbols" "$talpo long.asm" \
  -n "talpo, binary only" "$talpo long.asm -nol bin"

echo
echo "== peers: the same 24,000-line program"
gen_program 3000 > peer.asm
check_talpo peer.asm -nol bin
commands=(-n talpo "$talpo peer.asm -nol bin")
if command -v xa >/dev/null; then
  xa -bt 0 -o peer.xa.bin peer.asm
  commands+=(-n xa "xa -bt 0 -o peer.xa.bin peer.asm")
else
  echo "xa not found; install with: apt-get install xa65"
fi
if command -v 64tass >/dev/null; then
  64tass -q -b -o peer.64tass.bin peer.asm
  commands+=(-n 64tass "64tass -q -b -o peer.64tass.bin peer.asm")
else
  echo "64tass not found; install with: apt-get install 64tass"
fi
for other in peer.xa.bin peer.64tass.bin; do
  if [[ -f $other ]]; then
    if cmp -s peer.bin "$other"; then
      echo "peer.bin and $other are identical"
    else
      echo "peer.bin and $other DIFFER" >&2
      exit 1
    fi
  fi
done
hyperfine --warmup 1 --runs "$runs" -N "${commands[@]}"
