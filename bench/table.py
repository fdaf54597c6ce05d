#!/usr/bin/env python3
"""Prints the table of bench/run.sh from its result lines:
workload size column name median_ms peak_kb."""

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
      'talpo -nol bin | fastest peer, binary | ratio | talpo peak MB | smallest peer peak MB |')
print('|---|---|---|---|---|---|---|---|---|---|')
per_line = {}
for key in order:
    cells = rows[key]
    out = ['%s' % key[0], '%d' % key[1]]
    for col in ('listing', 'binary'):
        t = cells[(col, 'talpo')][0]
        p, name = best_peer(cells, col)
        out += ['%.1f ms' % t, '%.1f ms (%s)' % (p, name), '%.2fx' % (t / p)]
    mem = max(kb for (c, name), (_, kb) in cells.items() if name == 'talpo')
    peer_mem = min(max(kb for (c, nm), (_, kb) in cells.items() if nm == peer)
                   for peer in {nm for (_, nm) in cells if nm != 'talpo'})
    out += ['%.1f' % (mem / 1024), '%.1f' % (peer_mem / 1024)]
    print('| ' + ' | '.join(out) + ' |')
    per_line.setdefault(key[0], []).append((key[1], cells[('listing', 'talpo')][0]))

print()
print('talpo time per line (listing column) against the smallest size:')
for w, points in per_line.items():
    points.sort()
    if len(points) < 2 or points[0][0] <= 1:
        continue
    base = points[0][1] / points[0][0]
    print('  %-7s ' % w + '  '.join('%d: %.2fx' % (n, (ms / n) / base) for n, ms in points))
