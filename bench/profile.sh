#!/usr/bin/env bash
# Runs a talpo built to record a profile (-fprofile-generate) on programs that
# the benchmark (run.sh) never times, so that its table shows the gain of the
# profile on programs the build was not tuned on:
#   - the bundled examples and tests/programs/*.asm, with every output file
#     (muldiv_check.asm in front of examples/muldiv.asm, which it checks);
#   - every golden case that ends without an error (status 0), run as its
#     case runs it (tests/e2e/golden_test.cpp: its args, in/, examples, cwd);
#   - each generated workload (gen.py) at 5,000 lines in another shape and
#     with other start values (run.sh times the default shape and start value from 20,000
#     lines on), with every output file and with a binary alone.
# The build calls it (CMakeLists.txt, TALPO_PGO); the counts land where the
# instrumented build was told to write them.
# Usage: bench/profile.sh TALPO WORKDIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
talpo=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2

rm -rf "$work"
mkdir -p "$work"
cd "$work"
work=$(pwd)

# Every program must assemble without an error: a failure here is a broken
# build, and its profile would describe error paths. What a run prints (some
# golden cases write a message on the standard error) is shown only then.
assemble() {
  local out
  if ! out=$("$talpo" "$@" 2>&1); then
    echo "profile run failed in $(pwd): talpo $*" >&2
    echo "$out" | tail -5 >&2
    exit 1
  fi
}

# Programs of the generator that the benchmark does not time: another shape,
# other start values, another size. Each workload's start value is its own.
mkdir generated
cd generated
start=1
for w in mixed asc rand macros real; do
  python3 "$here/gen.py" --start "$start" --shape alt "$w" 5000 .
  b=${w}_5000_s${start}_alt
  assemble "$b.asm" -c s19 hex bin cre
  assemble "$b.asm" -nol bin
  start=$((start + 1))
done
cd "$work"

mkdir sources
cd sources
cp "$root"/examples/*.asm "$root"/tests/programs/*.asm .
for src in "$root"/examples/*.asm "$root"/tests/programs/*.asm; do
  name=$(basename "$src")
  # The checking program is assembled in front of the routines it checks,
  # as its first lines say.
  if [[ $name == muldiv_check.asm ]]; then
    assemble "$name" muldiv.asm -c s19 hex bin cre
  else
    assemble "$name" -c s19 hex bin cre
  fi
done
cd "$work"

for case in "$root"/tests/golden/*/; do
  case=${case%/}
  [[ -d $case/in && $(cat "$case/status") == 0 ]] || continue
  dir=$work/golden/$(basename "$case")
  mkdir -p "$dir"
  cp -R "$case/in/." "$dir/"
  if [[ -f $case/examples ]]; then
    while read -r name; do cp "$root/examples/$name" "$dir/"; done < "$case/examples"
  fi
  [[ -f $case/cwd ]] && dir=$dir/$(tr -d '[:space:]' < "$case/cwd")
  mkdir -p "$dir"
  mapfile -t args < "$case/args"
  (cd "$dir" && assemble "${args[@]}")
done
