#!/usr/bin/env bash
# talpo against the peer assemblers 64tass and dasm, timed with hyperfine.
# Usage: bench/run.sh [TALPO]   (default build/talpo)
#
#   WORKLOADS="mixed asc rand macros real"   which generated programs (bench/gen.py)
#   SIZES="20000 200000 1000000 5000000"     their sizes in source lines
#   ROUNDS=n      rounds per column, the tools in turn (default 5)
#   BIG_ROUNDS=n  rounds per column from 5,000,000 lines on (default 3)
#   RUNS=n        timed runs per command and round (default 3; 1 from 1,000,000
#                 lines on, 20 times it for one line)
#
# For every workload and size the script generates the three dialects, checks
# that talpo and the peers build byte-identical binaries, then times them all
# in rounds of hyperfine runs per column, the tools in turn: "listing"
# (talpo's defaults, listing and symbol file; 64tass -L; dasm -l) and
# "binary" (talpo -nol bin, which still writes the symbol file; the peers
# writing only the binary). dasm stops at 640 KB of output, so workloads with
# more code have 64tass as their only peer; 64tass's raw binary holds at most
# 16 MiB, so for more code it writes its flat image, which starts at address
# 0, and the check skips the bytes below the first segment. A one-line
# program is timed too. At the end it prints the table of medians, the ratio
# of talpo to the fastest peer, talpo's time per line against the smallest
# size and against 200,000 lines, and the peak memory (/usr/bin/time -f %M).
# Sources live in a temporary directory that is removed at the end; each
# program's files are removed once it is timed (at 5,000,000 lines its
# sources and listings take more than a gigabyte).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
talpo=${1:-build/talpo}
runs=${RUNS:-3}
rounds=${ROUNDS:-5}
big_rounds=${BIG_ROUNDS:-3}
workloads=${WORKLOADS:-mixed asc rand macros real}
sizes=${SIZES:-20000 200000 1000000 5000000}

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
dasm_limit=655360  # bytes of output dasm accepts
tass_raw_limit=16777216  # bytes of 64tass's raw binary
code_base=4096  # bench/gen.py's CODE_BASE: where the flat image's code begins

# The peers of the current workload and 64tass's output format, set by
# check_same.
peers=(64tass dasm)
tass_format=-b

# The command of tool $1 for source base name $2 in column $3.
command_of() {
  local name=$1 b=$2 column=$3
  case $name/$column in
    talpo/listing) echo "$talpo $b.asm" ;;
    talpo/binary) echo "$talpo $b.asm -nol bin" ;;
    64tass/listing) echo "$tass $tass_format -o $b.64.bin -L $b.64.lst $b.64tass" ;;
    64tass/binary) echo "$tass $tass_format -o $b.64.bin $b.64tass" ;;
    dasm/listing) echo "dasm $b.dasm -f3 -o$b.d.bin -l$b.d.lst" ;;
    dasm/binary) echo "dasm $b.dasm -f3 -o$b.d.bin" ;;
  esac
}

binary_of() {
  case $1 in
    talpo) echo "$2.bin" ;;
    64tass) echo "$2.64.bin" ;;
    dasm) echo "$2.d.bin" ;;
  esac
}

# Builds every binary once; stops unless talpo reported no error and every
# peer's binary is identical to talpo's. Sets `peers` and `tass_format`.
check_same() {
  local b=$1 out size skip
  if ! out=$("$talpo" "$b.asm" -nol bin 2>&1); then
    echo "talpo $b.asm failed:" >&2
    echo "$out" | grep -v '^Pass' | head -5 >&2
    exit 1
  fi
  size=$(stat -c %s "$b.bin")
  peers=(64tass)
  [[ $size -le $dasm_limit ]] && peers+=(dasm)
  tass_format=-b
  [[ $size -gt $tass_raw_limit ]] && tass_format=-f
  for p in "${peers[@]}"; do
    if ! $(command_of "$p" "$b" binary) >/dev/null 2>&1; then
      echo "$p failed on $b" >&2
      exit 1
    fi
    skip=0
    [[ $p == 64tass && $tass_format == -f ]] && skip=$code_base
    if ! cmp -s -i "0:$skip" "$b.bin" "$(binary_of "$p" "$b")"; then
      echo "$b: the binaries of talpo and $p differ" >&2
      exit 1
    fi
  done
}

# Times one column of source base name $3 (workload $1, size $2): $7
# hyperfine runs of every tool in turn, $6 timed runs each (after $5 warm-up
# runs in the first round), so that a change of the machine's load hits every
# tool alike; the median is taken over all
# of a tool's runs. Appends "workload size column tool median_ms peak_kb"
# lines to the results.
time_column() {
  local w=$1 n=$2 b=$3 column=$4 warmup=$5 count=$6 rounds=$7
  local -a names=(talpo "${peers[@]}") args=() jsons=()
  local name i kb r
  for name in "${names[@]}"; do args+=(-n "$name" "$(command_of "$name" "$b" "$column")"); done
  for ((r = 1; r <= rounds; r++)); do
    hyperfine -N --warmup $((r == 1 ? warmup : 0)) --runs "$count" --style basic --export-json "$b.$column.$r.json" "${args[@]}" \
      >/dev/null 2>hyperfine.err || { cat hyperfine.err >&2; exit 1; }
    jsons+=("$b.$column.$r.json")
  done
  for i in "${!names[@]}"; do
    /usr/bin/time -f %M -o mem.txt $(command_of "${names[$i]}" "$b" "$column") >/dev/null 2>&1
    kb=$(tail -1 mem.txt)
    python3 -c '
import json, statistics, sys
i, w, n, col, name, kb = sys.argv[1:7]
times = [t for f in sys.argv[7:] for t in json.load(open(f))["results"][int(i)]["times"]]
print(w, n, col, name, "%.2f" % (statistics.median(times) * 1000), kb)' \
      "$i" "$w" "$n" "$column" "${names[$i]}" "$kb" "${jsons[@]}" >> "$results"
  done
}

for w in $workloads; do
  for n in $sizes; do
    python3 "$here/gen.py" "$w" "$n" .
    b=${w}_$n
    check_same "$b"
    echo "== $w, $n lines: $(stat -c %s "$b.bin") bytes of code, identical from talpo and ${peers[*]}"
    # From 1,000,000 lines on one run a round; from 5,000,000 on fewer
    # rounds and no warm-up run, since the check has just read every file
    # and a peer's run takes seconds there.
    count=$runs warmup=1 n_rounds=$rounds
    [[ $n -ge 1000000 ]] && count=1
    [[ $n -ge 5000000 ]] && warmup=0 n_rounds=$big_rounds
    time_column "$w" "$n" "$b" listing "$warmup" "$count" "$n_rounds"
    time_column "$w" "$n" "$b" binary "$warmup" "$count" "$n_rounds"
    rm -f "$b".*.bin "$b".*.lst "$b".lst "$b".bin "$b".sym "$b".asm "$b".64tass "$b".dasm
  done
done

# The one-line program.
printf '\tnop\n' > one.asm
printf '\t* = $1000\n\tnop\n' > one.64tass
printf '\tprocessor 6502\n\torg $1000\n\tnop\n' > one.dasm
check_same one
echo "== one line: identical from talpo and ${peers[*]}"
time_column one 1 one listing 5 $((runs * 20)) "$rounds"
time_column one 1 one binary 5 $((runs * 20)) "$rounds"

python3 "$here/table.py" "$results"
