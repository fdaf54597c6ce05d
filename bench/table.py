#!/usr/bin/env python3
"""Prints the table of bench/run.sh from its result lines:
workload size column name median_ms peak_kb.

Peak memory is the larger of a tool's two columns; the peer shown is the
fastest one in the listing column."""

import sys
from collections import defaultdict

rows = defaultdict(dict)  # (workload, size) -> {(column, name): (ms, kb)}
order = []
for text in open(sys.argv[1]):
    w, n, col, name, ms, kb = text.split()
    key = (w, int(n))
    if key not in rows:
        order.append(key)
    rows[key][(col, name)] = (float(ms), int(kb) if kb.isdigit() else 0)


def best_peer(cells, col):
    peers = [(ms, name) for (c, name), (ms, _) in cells.items() if c == col and name != 'talpo']
    return min(peers)


print('| workload | lines | talpo listing | fastest peer, listing | ratio | '
      'talpo -nol bin | fastest peer, binary | ratio | talpo peak MB | fastest peer peak MB |')
print('|---|---|---|---|---|---|---|---|---|---|')
per_line = {}
for key in order:
    cells = rows[key]
    out = ['%s' % key[0], '%d' % key[1]]
    for col in ('listing', 'binary'):
        t = cells[(col, 'talpo')][0]
        p, name = best_peer(cells, col)
        out += ['%.1f ms' % t, '%.1f ms (%s)' % (p, name), '%.2fx' % (t / p)]
    # Peak memory over both columns; the peer is the fastest one with a listing.
    peak = lambda who: max(kb for (_, nm), (_, kb) in cells.items() if nm == who)
    fastest = best_peer(cells, 'listing')[1]
    out += ['%.1f' % (peak('talpo') / 1024), '%.1f (%s)' % (peak(fastest) / 1024, fastest)]
    print('| ' + ' | '.join(out) + ' |')
    per_line.setdefault(key[0], []).append(
        (key[1], cells[('listing', 'talpo')][0], cells[('binary', 'talpo')][0]))

# Growth needs two sizes of a workload; a run of one size prints none.
growth, from_200k = [], []
for w, points in per_line.items():
    points.sort()
    if len(points) < 2 or points[0][0] <= 1:
        continue
    base = [points[0][c] / points[0][0] for c in (1, 2)]
    growth.append('  %-7s ' % w + '  '.join(
        '%d: %.2fx %.2fx' % (p[0], (p[1] / p[0]) / base[0], (p[2] / p[0]) / base[1]) for p in points))
    mid = [p for p in points if p[0] == 200000]
    if mid and points[-1][0] > 200000:
        last = points[-1]
        from_200k.append('  %-7s listing %.2fx  binary %.2fx' % (
            w, (last[1] / last[0]) / (mid[0][1] / mid[0][0]), (last[2] / last[0]) / (mid[0][2] / mid[0][0])))
if growth:
    print()
    print('talpo time per line against the smallest size (listing, then binary):')
    print('\n'.join(growth))
if from_200k:
    print()
    print('talpo time per line at the largest size against 200000 lines:')
    print('\n'.join(from_200k))
