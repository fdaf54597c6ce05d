#!/usr/bin/env python3
"""Benchmark workloads for talpo and two peer assemblers (64tass, dasm).

Usage: bench/gen.py WORKLOAD LINES OUTDIR
  WORKLOAD  mixed | asc | rand | macros
  LINES     number of source lines to reach (talpo's file; the peers' files
            hold the same statements)
Writes OUTDIR/WORKLOAD_LINES.{asm,64tass,dasm}. Every run with the same
arguments writes the same bytes: the pseudo-random numbers come from a fixed
linear congruential generator with a constant start value.

The three files assemble to the same binary image (dasm only up to its 640 KB
of output). Code lives in segments of
at most SEG_BYTES bytes, each assembled at CODE_BASE and stored one after the
other in the image: talpo starts each with "org" (its binary image is
sequential), 64tass with .logical and dasm with rorg.

  mixed   labelled blocks of every addressing mode, backward and forward
          references, data directives, comments and skipped conditional blocks
  asc     one label per line, defined in ascending name order, each used
          once before and once after its definition
  rand    the same with the names defined in random order
  macros  invocations of three macros with parameters; one uses a LOCAL label
"""

import sys

CODE_BASE = 0x1000
SEG_BYTES = 0xD000
# Local labels of one pass count up to ??9999; stay below.
MAX_LOCAL_CALLS = 9000


class Lcg:
    """Numerical Recipes' 32-bit LCG: the same sequence everywhere."""

    def __init__(self, start=20260113):
        self.x = start & 0xFFFFFFFF

    def next(self, n):
        self.x = (self.x * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.x >> 8) % n


# ---------------------------------------------------------------- statements
# A statement is a tuple; render() turns it into each dialect's line(s).
#   ('ins', label, mnemonic, mode, arg)   arg: number, name or name expression
#   ('comment', text) ('blank',)
#   ('bytes', label, [numbers]) ('words', label, [names or numbers])
#   ('text', label, string) ('fill', count, value)
#   ('if0', [statements]) a block that is never assembled
#   ('equ', name, value)  ('seg',) a new segment at CODE_BASE
#   ('defs',) the macro definitions  ('call', macro, [args])

SIZE = {'imm': 2, 'zp': 2, 'zpx': 2, 'zpy': 2, 'abs': 3, 'absx': 3, 'absy': 3,
        'indx': 2, 'indy': 2, 'ind': 3, 'acc': 1, 'impl': 1, 'rel': 2}


def size_of(st):
    k = st[0]
    if k == 'ins':
        return SIZE[st[3]]
    if k == 'bytes':
        return len(st[2])
    if k == 'words':
        return 2 * len(st[2])
    if k == 'text':
        return len(st[2])
    if k == 'fill':
        return st[1]
    if k == 'call':
        return MACRO_SIZE[st[1]](st[2])
    return 0


def num(v):
    return '$%X' % v


def operand(mode, arg, dialect):
    a = num(arg) if isinstance(arg, int) else arg
    if mode == 'imm':
        return '#' + a
    if mode in ('zp', 'abs', 'rel'):
        return a
    if mode in ('zpx', 'absx'):
        return a + ',x'
    if mode in ('zpy', 'absy'):
        return a + ',y'
    if mode == 'indx':
        return '(%s,x)' % a
    if mode == 'indy':
        return '(%s),y' % a
    if mode == 'ind':
        return '(%s)' % a
    if mode == 'acc':
        return '' if dialect == 'dasm' else 'a'
    return ''


def line(label, op, args='', comment=''):
    s = (label or '') + '\t' + op
    if args:
        s += ' ' + args
    if comment:
        s += '\t; ' + comment
    return s


# ------------------------------------------------------------------- macros
# MSTORE v,a  -> lda #v / sta a (a is zero page)        4 bytes
# MCOPY s,d   -> lda s / sta d (absolute)               6 bytes
# MWAIT n     -> ldx #n / L: dex / bne L (LOCAL L)      5 bytes
MACRO_SIZE = {'MSTORE': lambda a: 4, 'MCOPY': lambda a: 6, 'MWAIT': lambda a: 5}

MACRO_DEFS = {
    'talpo': [
        'MSTORE\tMACRO QQA,QQB',
        '\tlda #QQA',
        '\tsta QQB',
        '\tENDM',
        'MCOPY\tMACRO QQS,QQD',
        '\tlda QQS',
        '\tsta QQD',
        '\tENDM',
        'MWAIT\tMACRO QQN',
        '\tLOCAL QQW',
        '\tldx #QQN',
        'QQW\tdex',
        '\tbne QQW',
        '\tENDM',
    ],
    '64tass': [
        'MSTORE\t.macro',
        '\tlda #\\1',
        '\tsta \\2',
        '\t.endm',
        'MCOPY\t.macro',
        '\tlda \\1',
        '\tsta \\2',
        '\t.endm',
        'MWAIT\t.macro',
        '\tldx #\\1',
        'w\tdex',
        '\tbne w',
        '\t.endm',
    ],
    'dasm': [
        '\tMAC MSTORE',
        '\tlda #{1}',
        '\tsta {2}',
        '\tENDM',
        '\tMAC MCOPY',
        '\tlda {1}',
        '\tsta {2}',
        '\tENDM',
        '\tMAC MWAIT',
        '\tldx #{1}',
        '.w\tdex',
        '\tbne .w',
        '\tENDM',
    ],
}


# ------------------------------------------------------------------ render

def render(st, d, out):
    k = st[0]
    if k == 'ins':
        _, label, mn, mode, arg = st
        out.append(line(label, mn, operand(mode, arg, d)))
    elif k == 'comment':
        out.append('; ' + st[1])
    elif k == 'blank':
        out.append('')
    elif k == 'bytes':
        op = {'talpo': 'fcb', '64tass': '.byte', 'dasm': '.byte'}[d]
        out.append(line(st[1], op, ','.join(num(v) for v in st[2]), 'table'))
    elif k == 'words':
        op = {'talpo': 'fdb', '64tass': '.word', 'dasm': '.word'}[d]
        out.append(line(st[1], op, ','.join(num(v) if isinstance(v, int) else v for v in st[2])))
    elif k == 'text':
        if d == 'talpo':
            out.append(line(st[1], 'fcc', '/%s/' % st[2]))
        elif d == '64tass':
            out.append(line(st[1], '.text', '"%s"' % st[2]))
        else:
            out.append(line(st[1], 'dc.b', '"%s"' % st[2]))
    elif k == 'fill':
        if d == 'talpo':
            out.append(line(None, 'fill', '%s,%d' % (num(st[2]), st[1])))
        elif d == '64tass':
            out.append(line(None, '.fill', '%d,%s' % (st[1], num(st[2]))))
        else:
            out.append(line(None, 'ds', '%d,%s' % (st[1], num(st[2]))))
    elif k == 'if0':
        out.append(line(None, {'talpo': 'if', '64tass': '.if', 'dasm': 'if'}[d], '0'))
        for inner in st[1]:
            render(inner, d, out)
        out.append(line(None, {'talpo': 'endif', '64tass': '.endif', 'dasm': 'endif'}[d]))
    elif k == 'equ':
        if d == 'talpo':
            out.append(line(st[1], 'equ', num(st[2])))
        else:
            out.append('%s\t= %s' % (st[1], num(st[2])))
    elif k == 'seg':
        first = st[1]
        if d == 'talpo':
            out.append(line(None, 'org', num(CODE_BASE)))
        elif d == '64tass':
            if first:
                out.append('\t* = ' + num(CODE_BASE))
            else:
                out.append('\t.here')
            out.append('\t.logical ' + num(CODE_BASE))
        else:
            if first:
                out.append('\tprocessor 6502')
                out.append('\torg ' + num(CODE_BASE))
            else:
                out.append('\trend')
            out.append('\trorg ' + num(CODE_BASE))
    elif k == 'end':
        if d == '64tass':
            out.append('\t.here')
        elif d == 'dasm':
            out.append('\trend')
    elif k == 'defs':
        out.extend(MACRO_DEFS[d])
    elif k == 'call':
        args = ','.join(num(a) if isinstance(a, int) else a for a in st[2])
        if d == 'talpo':
            out.append('! %s %s' % (st[1], args))
        elif d == '64tass':
            out.append('\t#%s %s' % (st[1], args))
        else:
            out.append('\t%s %s' % (st[1], args))
    else:
        raise ValueError(k)


# --------------------------------------------------------------- workloads

def talpo_lines(st):
    """Source lines that a statement takes in talpo's file."""
    if st[0] == 'if0':
        return 2 + len(st[1])
    if st[0] == 'defs':
        return len(MACRO_DEFS['talpo'])
    return 1


WORDS = ['alpha', 'beta', 'gamma', 'delta', 'hello', 'world', 'table', 'value']


def mixed_block(r, i):
    """One block of about 32 lines; B<i> is its entry, B<i+1> the next block's."""
    b, nb = 'B%06d' % i, 'B%06d' % (i + 1)
    c, v, t = 'C%06d' % i, 'V%06d' % i, 'T%06d' % i
    zp = lambda: 0x10 + r.next(0xE0)
    ab = lambda: 0x0200 + r.next(0x0C00)  # below CODE_BASE: fixed values
    s = [('comment', 'block %d: every addressing mode' % i),
         ('ins', b, 'lda', 'imm', r.next(256)),
         ('ins', None, 'sta', 'zp', zp()),
         ('ins', None, 'sta', 'zpx', zp()),
         ('ins', None, 'ldx', 'zpy', zp()),
         ('ins', None, 'lda', 'abs', ab()),
         ('ins', None, 'sta', 'absx', ab()),
         ('ins', None, 'lda', 'absy', ab()),
         ('ins', None, 'lda', 'indx', zp()),
         ('ins', None, 'sta', 'indy', zp()),
         ('ins', None, 'asl', 'acc', None),
         ('ins', None, 'rol', 'zp', zp()),
         ('ins', None, 'adc', 'zp', 'ZPTR'),
         ('ins', None, 'ldy', 'imm', 'ZCOUNT'),
         ('blank',),
         ('ins', None, 'clc', 'impl', None),
         ('ins', None, 'inc', 'abs', t),           # forward, absolute
         ('ins', None, 'lda', 'absx', t + '+1'),   # forward with an offset
         ('ins', None, 'jsr', 'abs', b),           # backward
         ('ins', None, 'bne', 'rel', b),           # backward branch
         ('ins', None, 'beq', 'rel', c),           # forward branch
         ('ins', None, 'jmp', 'ind', v),           # forward, indirect
         ('ins', c, 'cpx', 'imm', r.next(256)),
         ('ins', None, 'jmp', 'abs', nb)]
    if i % 4 == 0:
        s.append(('if0', [('ins', None, 'lda', 'imm', r.next(256)),
                          ('ins', None, 'sta', 'abs', ab()),
                          ('ins', None, 'jmp', 'abs', b)]))
    s += [('words', v, [b, nb]),
          ('bytes', t, [r.next(256) for _ in range(1 + r.next(6))]),
          ('text', None, WORDS[r.next(len(WORDS))])]
    if i % 8 == 0:
        s.append(('fill', 1 + r.next(4), r.next(256)))
    return s


def mixed(n, r):
    head = [('comment', 'mixed program, %d lines' % n),
            ('equ', 'ZPTR', 0x80), ('equ', 'ZCOUNT', 0x10)]
    used = sum(talpo_lines(s) for s in head) + 1
    blocks, i = [], 1
    while used < n:
        blk = mixed_block(r, i)
        blocks.append(blk)
        used += sum(talpo_lines(s) for s in blk)
        i += 1
    blocks.append([('ins', 'B%06d' % i, 'rts', 'impl', None)])
    return head, blocks


def labels(n, r, shuffled):
    """n labels, one per line: lda <a later one> or sta <an earlier one>,x."""
    n -= 4
    names = ['L%07d' % k for k in range(n)]
    order = list(range(n))
    if shuffled:
        for k in range(n - 1, 0, -1):
            j = r.next(k + 1)
            order[k], order[j] = order[j], order[k]
    blocks = []
    for pos, k in enumerate(order):
        if pos % 2 == 0:
            target = names[order[pos + 1]] if pos + 1 < n else names[order[0]]
            blocks.append([('ins', names[k], 'lda', 'abs', target)])
        else:
            blocks.append([('ins', names[k], 'sta', 'absx', names[order[pos - 1]])])
    return [('comment', '%d labels' % n)], blocks


def macros(n, r):
    head = [('comment', 'macro invocations, %d lines' % n), ('defs',)]
    used = sum(talpo_lines(s) for s in head) + 1
    # The LOCAL macro is called about once every `every` calls, at most
    # MAX_LOCAL_CALLS times.
    every = max(3, (n - used) // MAX_LOCAL_CALLS + 1)
    blocks, i = [], 0
    while used < n:
        i += 1
        if i % every == 0:
            blk = [('call', 'MWAIT', [1 + r.next(200)])]
        elif i % 2:
            blk = [('call', 'MSTORE', [r.next(256), 0x10 + r.next(0xE0)])]
        else:
            blk = [('call', 'MCOPY', [0x0200 + r.next(0x0C00), 0x0200 + r.next(0x0C00)])]
        if i % 50 == 0:
            blk.append(('comment', 'call %d' % i))
        blocks.append(blk)
        used += len(blk)
    return head, blocks


def build(workload, n):
    r = Lcg()
    if workload == 'mixed':
        head, blocks = mixed(n, r)
    elif workload == 'asc':
        head, blocks = labels(n, r, False)
    elif workload == 'rand':
        head, blocks = labels(n, r, True)
    elif workload == 'macros':
        head, blocks = macros(n, r)
    else:
        raise SystemExit('unknown workload ' + workload)
    # Segments: a block never straddles two, so its branches stay in range.
    stmts = list(head) + [('seg', True)]
    used = 0
    for blk in blocks:
        size = sum(size_of(s) for s in blk)
        if used + size > SEG_BYTES:
            stmts.append(('seg', False))
            used = 0
        stmts.extend(blk)
        used += size
    stmts.append(('end',))
    return stmts


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    workload, n, outdir = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    stmts = build(workload, n)
    for d, ext in (('talpo', 'asm'), ('64tass', '64tass'), ('dasm', 'dasm')):
        out = []
        for st in stmts:
            render(st, d, out)
        with open('%s/%s_%d.%s' % (outdir, workload, n, ext), 'w') as f:
            f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
