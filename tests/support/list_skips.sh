#!/bin/sh
# Prints each test that the last ctest run skipped, with the reason the test
# gave (which names the package to install), from ctest's log LastTest.log:
# ctest's own summary counts a skipped test as passed and hides the reason.
log=${1:?usage: list_skips.sh BUILD/Testing/Temporary/LastTest.log}
[ -f "$log" ] || exit 0
awk '
  /^\[ RUN      \] /        { reason = ""; in_skip = 0; next }
  /: Skipped$/              { in_skip = 1; next }
  /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
    name = $0; sub(/^\[  SKIPPED \] /, "", name); sub(/ \([0-9]+ ms\)$/, "", name)
    skipped[++n] = name ": " (reason == "" ? "(no reason given)" : reason)
    in_skip = 0; next
  }
  in_skip                   { reason = reason == "" ? $0 : reason " " $0 }
  END {
    if (n == 0) exit
    printf "\n%d test(s) skipped, so not checked on this machine:\n", n
    for (i = 1; i <= n; ++i) print "  SKIPPED " skipped[i]
  }
' "$log"
