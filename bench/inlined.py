#!/usr/bin/env python3
"""Where the instructions or the time of one talpo run go, by the function
that was inlined there: link-time optimisation folds most of the line loop
into assemble_file, so a profile's own function list says little.

Usage: bench/inlined.py callgrind PROFILE TALPO [TOP]
       bench/inlined.py perf PERF.DATA TALPO [TOP]

  callgrind  a profile written with --dump-instr=yes; costs are instructions
  perf       a perf.data of cpu-clock samples (perf record -g also classes the
             kernel's samples by the page fault or system call they serve)

Each instruction address is looked up with addr2line -i, whose chain of
inlined functions gives three views: the innermost function, the module
(the first .cpp file of src/ on the chain) and the outermost function, the
one the program really calls. Not a benchmark: an aid for reading profiles
(bench/README.md, "Where the time goes on real code").
"""

import collections
import re
import subprocess
import sys

# A statically linked talpo is loaded here; perf gives offsets into the file.
LOAD_ADDRESS = 0x400000


def callgrind_costs(path):
    """Self instructions per address; a cost line after calls= is the call's
    inclusive cost and is skipped."""
    costs = collections.Counter()
    last, after_call = 0, False
    for line in open(path):
        if line.startswith('calls='):
            after_call = True
            continue
        if not line or not (line[0].isdigit() or line[0] in '+-*'):
            continue
        fields = line.split()
        pos = fields[0]
        addr = last if pos == '*' else last + int(pos) if pos[0] in '+-' else int(pos, 0)
        last = addr
        if after_call:
            after_call = False
        elif len(fields) > 2:
            costs[addr] += int(fields[2])
    return costs, collections.Counter()


FRAME = re.compile(r'^\s*([0-9a-f]+)\s+(.*?)\s+\((.*)\)\s*$')
ENTRY = re.compile(r'(exc_page_fault|__x64_sys_\w+|ksys_\w+|do_exit)')


def perf_costs(path):
    """Samples of the command talpo per user address, and its kernel samples
    by the fault or system call found on their call chain."""
    text = subprocess.run(['perf', 'script', '-i', path, '-F', 'comm,ip,sym,dso'],
                          capture_output=True, text=True, check=True).stdout
    user, kernel = collections.Counter(), collections.Counter()
    samples, current = [], None
    for line in text.split('\n'):
        if not line.strip():
            continue
        if not line[0].isspace():
            parts = line.split(None, 1)
            current = (parts[0], [])
            samples.append(current)
            line = parts[1] if len(parts) > 1 else ''
        m = FRAME.match(line)
        if m and current:
            current[1].append(m.groups())
    for comm, frames in samples:
        if comm != 'talpo' or not frames:
            continue
        ip, _, dso = frames[0]
        if 'kernel' in dso:
            entry = next((ENTRY.match(s).group(1) for _, s, d in frames if 'kernel' in d and ENTRY.match(s)),
                         'kernel, other')
            kernel[entry] += 1
        else:
            addr = int(ip, 16)
            user[addr + LOAD_ADDRESS if addr < LOAD_ADDRESS else addr] += 1
    return user, kernel


def inline_chains(binary, addrs):
    """For each address, (function, file:line) from the innermost outwards."""
    out = subprocess.run(['addr2line', '-a', '-f', '-i', '-C', '-e', binary],
                         input=''.join('0x%x\n' % a for a in addrs),
                         capture_output=True, text=True, check=True).stdout.split('\n')
    chains, current, i = {}, None, 0
    while i < len(out):
        if re.fullmatch(r'0x[0-9a-f]+', out[i]):
            current = chains.setdefault(int(out[i], 16), [])
            i += 1
        elif current is not None and i + 1 < len(out):
            current.append((out[i], out[i + 1]))
            i += 2
        else:
            i += 1
    return chains


def short(function):
    function = function.replace('(anonymous namespace)::', '')
    if 'introsort' in function or 'insertion_sort' in function:
        return 'std::sort'
    return re.sub(r'\(.*', '', re.sub(r'^talpo::', '', function))[:70]


def module(chain):
    for _, place in chain:
        path = place.split(':')[0]
        if '/src/' in path and not path.endswith('.h'):
            return re.sub(r'.*/src/', 'src/', path)
    function, place = chain[0]
    return 'libc: ' + short(function) if place.startswith('??') else re.sub(r'.*/src/', 'src/', place.split(':')[0])


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[1] not in ('callgrind', 'perf'):
        raise SystemExit(__doc__)
    kind, path, binary = sys.argv[1:4]
    top = int(sys.argv[4]) if len(sys.argv) == 5 else 25
    user, kernel = (callgrind_costs if kind == 'callgrind' else perf_costs)(path)
    total = sum(user.values()) + sum(kernel.values())
    chains = inline_chains(binary, sorted(user))
    views = {'innermost function': collections.Counter(), 'module': collections.Counter(),
             'outermost function': collections.Counter()}
    for addr, cost in user.items():
        chain = chains.get(addr) or [('??', '??:0')]
        views['innermost function'][short(chain[0][0])] += cost
        views['module'][module(chain)] += cost
        views['outermost function'][short(chain[-1][0])] += cost
    if kernel:
        views['kernel entry'] = kernel
    print('total %d %s' % (total, 'instructions' if kind == 'callgrind' else 'samples'))
    for title, counts in views.items():
        print('\nby %s:' % title)
        for name, cost in counts.most_common(top):
            print('%14d %5.1f %%  %s' % (cost, 100.0 * cost / total, name))


if __name__ == '__main__':
    main()
