#!/usr/bin/env bash
# talpo against the peer assemblers 64tass and dasm, timed with hyperfine.
# Usage: bench/run.sh [TALPO]   (default build/talpo)
#
#   WORKLOADS="mixed asc rand macros"   which generated programs (bench/gen.py)
#   SIZES="20000 200000 1000000"        their sizes in source lines
#   RUNS=n                              timed runs per command (default 5)
#
# For every workload and size the script generates the three dialects, checks
# that talpo, 64tass and dasm build byte-identical binaries, then times all of
# them in one hyperfine run per column: "listing" (talpo's defaults, listing
# and symbol file; 64tass -L; dasm -l) and "binary" (talpo -nol bin; the
# peers writing only the binary). A one-line program is timed too. At the end
# it prints the table of medians, the ratio of talpo to the fastest peer, the
# time per line against the smallest size, and the peak memory (time -f %M).
# Sources live in a temporary directory that is removed at the end.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
talpo=${1:-build/talpo}
runs=${RUNS:-5}
workloads=${WORKLOADS:-mixed asc rand macros}
sizes=${SIZES:-20000 200000 1000000}

if [[ ! -x $talpo ]]; then
  echo "talpo binary not found at $talpo; build it first (make build)" >&2
  exit 1
fi
talpo=$(cd "$(dirname "$talpo")" && pwd)/$(basename "$talpo")
for tool in hyperfine 64tass dasm python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool not found; install with: apt-get install -y hyperfine 64tass dasm python3" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/talpo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
results=$work/results.txt
: > "$results"

tass="64tass -q --long-address -Wno-jmp-bug -Wno-wrap-pc"

# Commands of one column for source base name $1; the talpo command first.
commands() {
  local b=$1 column=$2
  if [[ $column == listing ]]; then
    echo "$talpo $b.asm"
    echo "$tass -b -o $b.64.bin -L $b.64.lst $b.64tass"
    echo "dasm $b.dasm -f3 -o$b.d.bin -l$b.d.lst"
  else
    echo "$talpo $b.asm -nol bin"
    echo "$tass -b -o $b.64.bin $b.64tass"
    echo "dasm $b.dasm -f3 -o$b.d.bin"
  fi
}

# Builds the three binaries once; stops unless they are identical and talpo
# reported no error.
check_same() {
  local b=$1 out
  if ! out=$("$talpo" "$b.asm" -nol bin 2>&1); then
    echo "talpo $b.asm failed:" >&2
    echo "$out" | grep -v '^Pass' | head -5 >&2
    exit 1
  fi
  $tass -b -o "$b.64.bin" "$b.64tass" >/dev/null
  dasm "$b.dasm" -f3 -o"$b.d.bin" >/dev/null
  if ! cmp -s "$b.bin" "$b.64.bin" || ! cmp -s "$b.bin" "$b.d.bin"; then
    echo "$b: the binaries differ (talpo $(stat -c %s "$b.bin"), 64tass $(stat -c %s "$b.64.bin"), dasm $(stat -c %s "$b.d.bin") bytes)" >&2
    exit 1
  fi
}

# Times one column; appends "workload size column name median_ms peak_kb" lines.
time_column() {
  local w=$1 n=$2 column=$3 b=$1_$2
  local -a cmds names
  mapfile -t cmds < <(commands "$b" "$column")
  names=(talpo 64tass dasm)
  local -a args=()
  for i in "${!cmds[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
  hyperfine -N --warmup 1 --runs "$runs" --style basic --export-json "$b.$column.json" "${args[@]}" >/dev/null 2>hyperfine.err || { cat hyperfine.err >&2; exit 1; }
  for i in "${!cmds[@]}"; do
    local kb
    /usr/bin/time -f %M -o mem.txt ${cmds[$i]} >/dev/null 2>&1
    kb=$(tail -1 mem.txt)
    python3 - "$b.$column.json" "$i" "$w" "$n" "$column" "${names[$i]}" "$kb" >> "$results" <<'EOF'
import json, sys
f, i, w, n, col, name, kb = sys.argv[1:]
r = json.load(open(f))["results"][int(i)]
print(w, n, col, name, "%.2f" % (r["median"] * 1000), kb)
EOF
  done
}

for w in $workloads; do
  for n in $sizes; do
    python3 "$here/gen.py" "$w" "$n" .
    check_same "${w}_$n"
    echo "== $w, $n lines: binaries identical ($(stat -c %s "${w}_$n.bin") bytes)"
    time_column "$w" "$n" listing
    time_column "$w" "$n" binary
  done
done

# The one-line program.
printf '\tnop\n' > one.asm
printf '\t* = $1000\n\tnop\n' > one.64tass
printf '\tprocessor 6502\n\torg $1000\n\tnop\n' > one.dasm
check_same one
echo "== one line"
b=one
for column in listing binary; do
  mapfile -t cmds < <(commands one "$column")
  hyperfine -N --warmup 5 --runs $((runs * 20)) --style basic --export-json "one.$column.json" \
    -n talpo "${cmds[0]}" -n 64tass "${cmds[1]}" -n dasm "${cmds[2]}" >/dev/null 2>hyperfine.err || { cat hyperfine.err >&2; exit 1; }
  names=(talpo 64tass dasm)
  for i in 0 1 2; do
    /usr/bin/time -f %M -o mem.txt ${cmds[$i]} >/dev/null 2>&1
    kb=$(tail -1 mem.txt)
    python3 - "one.$column.json" "$i" one 1 "$column" "${names[$i]}" "$kb" >> "$results" <<'EOF'
import json, sys
f, i, w, n, col, name, kb = sys.argv[1:]
r = json.load(open(f))["results"][int(i)]
print(w, n, col, name, "%.2f" % (r["median"] * 1000), kb)
EOF
  done
done

python3 "$here/table.py" "$results"
