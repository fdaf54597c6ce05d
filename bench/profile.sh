#!/usr/bin/env bash
# Runs a talpo built to record a profile (-fprofile-generate) on the programs
# the optimised build is tuned for: the benchmark's four workloads at 20,000
# lines, each with every output file and with a binary alone, and the bundled
# examples. The build calls it (CMakeLists.txt, TALPO_PGO); the counts land
# where the instrumented build was told to write them.
# Usage: bench/profile.sh TALPO WORKDIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
talpo=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2

rm -rf "$work"
mkdir -p "$work"
cd "$work"

# Every program must assemble without an error: a failure here is a broken
# build, and its profile would describe error paths.
assemble() {
  if ! "$talpo" "$@" >/dev/null; then
    echo "profile run failed: talpo $*" >&2
    exit 1
  fi
}

for w in mixed asc rand macros; do
  python3 "$here/gen.py" "$w" 20000 . >/dev/null
  assemble "${w}_20000.asm" -c s19 hex bin cre
  assemble "${w}_20000.asm" -nol bin
done
cp "$here"/../examples/*.asm .
for ex in "$here"/../examples/*.asm; do
  assemble "$(basename "$ex")" -c s19 hex bin cre
done
