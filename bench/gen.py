#!/usr/bin/env python3
"""Benchmark workloads for talpo and two peer assemblers (64tass, dasm).

Usage: bench/gen.py [--start N] [--shape NAME] WORKLOAD LINES OUTDIR
  WORKLOAD  mixed | asc | rand | macros | real
  LINES     number of source lines to reach (talpo's file; the peers' files
            hold the same statements)
  --start N another start value of the pseudo-random numbers
  --shape   default | alt: alt varies the layout of every workload (other
            block contents, name widths, columns and comment density)
Writes OUTDIR/WORKLOAD_LINES.{asm,64tass,dasm}; with --start or --shape the
base name ends in _sSTART and _SHAPE. Every run with the same arguments
writes the same bytes: the pseudo-random numbers come from a fixed linear
congruential generator with a constant start value. The benchmark (run.sh)
times the default start value and shape; the build's profile (profile.sh)
is recorded on other start values, shapes and sizes, so that it never sees a timed
program.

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
  real    a monitor ROM and a CRC-32 routine as people lay them out (labels
          in column 1, mnemonics and operands in wide columns, trailing
          comments after long runs of blanks, long names that share their
          first characters, equates, forward references, data tables and
          macros), repeated with every name renamed per copy
"""

import sys

CODE_BASE = 0x1000
SEG_BYTES = 0xD000
# Local labels of one pass count up to ??9999; stay below.
MAX_LOCAL_CALLS = 9000

# The knobs that --shape sets; "default" is the shape that the benchmark times.
SHAPES = {
    'default': {'if0_every': 4, 'fill_every': 8, 'label_format': 'L%07d',
                'comment_every': 50, 'real_layouts': (0, 1, 2, 3, 4, 5), 'real_comment_odds': 3},
    'alt': {'if0_every': 3, 'fill_every': 5, 'label_format': 'LBL_%06d',
            'comment_every': 20, 'real_layouts': (6, 7, 8), 'real_comment_odds': 2},
}
shape = SHAPES['default']


DEFAULT_START = 20260113


class Lcg:
    """Numerical Recipes' 32-bit LCG: the same sequence everywhere."""

    def __init__(self, start=DEFAULT_START):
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
    if k == 'src':
        return st[6]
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
    elif k == 'src':
        render_real(st, d, out)
    elif k == 'rdefs':
        for label, mn, op in REAL_MACRO_DEFS[d]:
            out.append(real_line(0, label, mn, op, ''))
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


# ---------------------------------------------------------------- real code
# A monitor ROM and a CRC-32 routine laid out as people write them, repeated
# with every name renamed per copy: "@" in the template stands for the copy's
# suffix, "@P" for the previous copy's and "@N" for the next copy's. A
# template line is LABEL|MNEMONIC|OPERAND|COMMENT; a mnemonic "!NAME" invokes
# the macro NAME with the operand as its arguments; a line that begins with
# ";" is a comment line and an empty line a blank one. The operand "A" is the
# accumulator. talpo finds its macro keywords (the capitals MACRO, ENDM and
# LOCAL) anywhere in a line, so no name or comment may hold them.

REAL_EQUATES = '''\
; zero-page variables
ZPTR_LO@|equ|$20|pointer for messages, low byte
ZPTR_HI@|equ|$21|pointer, high byte
ZCOUNT@|equ|$22|lines or bytes to go
ZCH@|equ|$24|cursor column
ZCV@|equ|$25|cursor row
ZBASL@|equ|$28|screen line address, low byte
ZBASH@|equ|$29|screen line address, high byte
ZMODE@|equ|$31|command mode
ZYSAV@|equ|$34|saved y register
ZA1L@|equ|$3C|first address, low byte
ZA1H@|equ|$3D|first address, high byte
ZA2L@|equ|$3E|last address or parsed value, low byte
ZA2H@|equ|$3F|high byte
ZA4L@|equ|$42|destination address, low byte
ZA4H@|equ|$43|destination address, high byte
ZCRC0@|equ|$50|crc, lowest byte
ZCRC1@|equ|$51|
ZCRC2@|equ|$52|
ZCRC3@|equ|$53|crc, highest byte
ZTMP@|equ|$54|scratch byte

; soft switches and i/o
MON_IO_KEYBOARD_DATA@|equ|$C000|bit 7 set: a key is waiting
MON_IO_KEYBOARD_STROBE@|equ|$C010|any access clears the key
MON_IO_SPEAKER_TOGGLE@|equ|$C030|any access clicks the speaker
MON_IO_TEXT_MODE_ON@|equ|$C051|
MON_IO_MIXED_MODE_OFF@|equ|$C052|
MON_IO_PAGE_ONE_ON@|equ|$C054|
MON_IO_LORES_ON@|equ|$C056|

; constants
MON_CHAR_RETURN@|equ|$8D|return, high bit set
MON_CHAR_SPACE@|equ|$A0|
MON_CHAR_COLON@|equ|$BA|
MON_CHAR_PROMPT@|equ|$AA|an asterisk
MON_SCREEN_WIDTH@|equ|40|characters per line
MON_SCREEN_PAGE@|equ|$04|first page of the text screen
MON_INPUT_BUFFER@|equ|$0200|one typed line
MON_INPUT_LENGTH@|equ|$7F|
MON_BELL_LENGTH@|equ|$20|clicks of a beep
MON_COMMAND_COUNT@|equ|6|
CRC32_TABLE_T0@|equ|$0800|lowest bytes of the 256 entries
CRC32_TABLE_T1@|equ|$0900|
CRC32_TABLE_T2@|equ|$0A00|
CRC32_TABLE_T3@|equ|$0B00|highest bytes
CRC32_POLY_B0@|equ|$20|the reversed polynomial $EDB88320
CRC32_POLY_B1@|equ|$83|
CRC32_POLY_B2@|equ|$B8|
CRC32_POLY_B3@|equ|$ED|
CRC32_CHECK_LENGTH@|equ|9|bytes of the check input
'''

REAL_CODE = '''\
; reset: the machine state, the screen, the crc table and the command loop
MON_RESET@|cld||binary arithmetic
|ldx|#$FF|
|txs||the stack starts empty
|lda|MON_IO_TEXT_MODE_ON@|
|lda|MON_IO_MIXED_MODE_OFF@|
|lda|MON_IO_PAGE_ONE_ON@|
|jsr|MON_INIT_SCREEN@|forward: below
|jsr|CRC32_TABLE_BUILD@|
|lda|#MON_MSG_BANNER@&$FF|
|ldy|#MON_MSG_BANNER@/256|
|jsr|MON_PRINT_MSG@|
MON_COMMAND_LOOP@|lda|#MON_CHAR_PROMPT@|
|jsr|MON_COUT@|
|jsr|MON_GET_LINE@|
|ldy|#0|
|sty|ZYSAV@|
|lda|MON_INPUT_BUFFER@,y|the command letter
|jsr|MON_DISPATCH@|
|lda|ZMODE@|
|beq|MON_COMMAND_LOOP@|
|jmp|MON_NEXT_COPY@|

; clears the text screen and homes the cursor
MON_INIT_SCREEN@|lda|#0|
|sta|ZCH@|
|sta|ZCV@|
|sta|ZMODE@|
|sta|ZBASL@|
|lda|#MON_SCREEN_PAGE@|
|sta|ZBASH@|
|ldy|#0|
|lda|#MON_CHAR_SPACE@|
MON_INIT_SCREEN_LOOP@|sta|(ZBASL@),y|
|iny||
|bne|MON_INIT_SCREEN_LOOP@|
|inc|ZBASH@|next page
|ldx|ZBASH@|
|cpx|#MON_SCREEN_PAGE@+4|
|bcc|MON_INIT_SCREEN_LOOP@|
|lda|#MON_SCREEN_PAGE@|
|sta|ZBASH@|
|rts||

; prints the character in a at the cursor; y is kept
MON_COUT@|cmp|#MON_CHAR_RETURN@|
|beq|MON_PRINT_CR@|a new line
|sty|ZYSAV@|
|ldy|ZCH@|
|sta|(ZBASL@),y|
|iny||
|cpy|#MON_SCREEN_WIDTH@|
|bcc|MON_COUT_DONE@|
|jsr|MON_PRINT_CR@|
|ldy|#0|
MON_COUT_DONE@|sty|ZCH@|
|ldy|ZYSAV@|
|rts||

MON_PRINT_CR@|lda|#0|
|sta|ZCH@|
|inc|ZCV@|
|lda|ZBASL@|
|clc||
|adc|#MON_SCREEN_WIDTH@|
|sta|ZBASL@|
|bcc|MON_PRINT_CR_DONE@|
|inc|ZBASH@|
MON_PRINT_CR_DONE@|lda|#MON_CHAR_RETURN@|
|rts||

MON_PRINT_SPACE@|lda|#MON_CHAR_SPACE@|
|jmp|MON_COUT@|

; a1 as four hex digits, then a as two, then a nibble as one
MON_PRINT_HEX_WORD@|lda|ZA1H@|
|jsr|MON_PRINT_HEX_BYTE@|
|lda|ZA1L@|
MON_PRINT_HEX_BYTE@|pha||
|lsr|A|high nibble first
|lsr|A|
|lsr|A|
|lsr|A|
|jsr|MON_PRINT_HEX_DIGIT@|
|pla||
|and|#$0F|
MON_PRINT_HEX_DIGIT@|ora|#$B0|a digit
|cmp|#$BA|
|bcc|MON_PRINT_HEX_DIGIT_OUT@|
|adc|#$06|a letter
MON_PRINT_HEX_DIGIT_OUT@|jmp|MON_COUT@|

; prints the zero-terminated message at a (low) and y (high)
MON_PRINT_MSG@|sta|ZPTR_LO@|
|sty|ZPTR_HI@|
|ldy|#0|
MON_PRINT_MSG_LOOP@|lda|(ZPTR_LO@),y|
|beq|MON_PRINT_MSG_DONE@|
|ora|#$80|
|jsr|MON_COUT@|
|iny||
|bne|MON_PRINT_MSG_LOOP@|
MON_PRINT_MSG_DONE@|rts||

; reads one line into the input buffer, echoing it; x is its length
MON_GET_LINE@|ldx|#0|
MON_GET_LINE_KEY@|lda|MON_IO_KEYBOARD_DATA@|
|bpl|MON_GET_LINE_KEY@|no key yet
|sta|MON_IO_KEYBOARD_STROBE@|
|sta|MON_INPUT_BUFFER@,x|
|jsr|MON_COUT@|
|cmp|#MON_CHAR_RETURN@|
|beq|MON_GET_LINE_DONE@|
|inx||
|cpx|#MON_INPUT_LENGTH@|
|bcc|MON_GET_LINE_KEY@|
|jsr|MON_BEEP@|the line is full
|ldx|#0|
|beq|MON_GET_LINE_KEY@|
MON_GET_LINE_DONE@|rts||

MON_BEEP@|ldy|#MON_BELL_LENGTH@|
MON_BEEP_LOOP@|lda|#$0C|
|jsr|MON_WAIT@|
|lda|MON_IO_SPEAKER_TOGGLE@|
|dey||
|bne|MON_BEEP_LOOP@|
|rts||

; waits about a times a cycles
MON_WAIT@|sec||
MON_WAIT_OUTER@|pha||
MON_WAIT_INNER@|sbc|#1|
|bne|MON_WAIT_INNER@|
|pla||
|sbc|#1|
|bne|MON_WAIT_OUTER@|
|rts||

; parses hex digits at input offset y into a2
MON_PARSE_HEX@|lda|#0|
|sta|ZA2L@|
|sta|ZA2H@|
MON_PARSE_HEX_NEXT@|lda|MON_INPUT_BUFFER@,y|
|eor|#$B0|
|cmp|#$0A|
|bcc|MON_PARSE_HEX_DIGIT@|
|adc|#$88|
|cmp|#$FA|
|bcc|MON_PARSE_HEX_DONE@|not a hex digit
MON_PARSE_HEX_DIGIT@|asl|A|
|asl|A|
|asl|A|
|asl|A|
|ldx|#4|
MON_PARSE_HEX_SHIFT@|asl|A|
|rol|ZA2L@|
|rol|ZA2H@|
|dex||
|bne|MON_PARSE_HEX_SHIFT@|
|iny||
|bne|MON_PARSE_HEX_NEXT@|
MON_PARSE_HEX_DONE@|rts||

; finds the command letter in a and jumps to its routine
MON_DISPATCH@|ldx|#MON_COMMAND_COUNT@-1|
MON_DISPATCH_FIND@|cmp|MON_COMMAND_LETTERS@,x|forward: the table
|beq|MON_DISPATCH_FOUND@|
|dex||
|bpl|MON_DISPATCH_FIND@|
|jmp|MON_BEEP@|no such command
MON_DISPATCH_FOUND@|txa||
|asl|A|
|tax||
|lda|MON_COMMAND_ADDRESSES@,x|
|sta|ZPTR_LO@|
|lda|MON_COMMAND_ADDRESSES@+1,x|
|sta|ZPTR_HI@|
|iny||
|jmp|(ZPTR_LO@)|

; the commands
MON_CMD_DUMP@|jsr|MON_PARSE_HEX@|
|!MOVW|ZA2L@,ZA1L@|
|lda|#8|
|sta|ZCOUNT@|
MON_CMD_DUMP_LINE@|jsr|MON_PRINT_CR@|
|jsr|MON_PRINT_HEX_WORD@|
|lda|#MON_CHAR_COLON@|
|jsr|MON_COUT@|
|ldy|#0|
MON_CMD_DUMP_BYTE@|jsr|MON_PRINT_SPACE@|
|lda|(ZA1L@),y|
|jsr|MON_PRINT_HEX_BYTE@|
|iny||
|cpy|#8|
|bcc|MON_CMD_DUMP_BYTE@|
|tya||
|clc||
|adc|ZA1L@|
|sta|ZA1L@|
|bcc|MON_CMD_DUMP_NEXT@|
|inc|ZA1H@|
MON_CMD_DUMP_NEXT@|dec|ZCOUNT@|
|bne|MON_CMD_DUMP_LINE@|
|rts||

MON_CMD_DEPOSIT@|jsr|MON_PARSE_HEX@|
|!MOVW|ZA2L@,ZA1L@|
|iny||
|jsr|MON_PARSE_HEX@|the value
|lda|ZA2L@|
|ldy|#0|
|sta|(ZA1L@),y|
|rts||

MON_CMD_MOVE@|ldy|#0|
MON_CMD_MOVE_LOOP@|lda|(ZA1L@),y|
|sta|(ZA4L@),y|
|jsr|MON_NEXT_ADDRESS@|
|bcc|MON_CMD_MOVE_LOOP@|
|rts||

MON_CMD_VERIFY@|ldy|#0|
MON_CMD_VERIFY_LOOP@|lda|(ZA1L@),y|
|cmp|(ZA4L@),y|
|beq|MON_CMD_VERIFY_SAME@|
|jsr|MON_PRINT_HEX_WORD@|a difference
|jsr|MON_PRINT_SPACE@|
MON_CMD_VERIFY_SAME@|jsr|MON_NEXT_ADDRESS@|
|bcc|MON_CMD_VERIFY_LOOP@|
|rts||

MON_CMD_GO@|jsr|MON_PARSE_HEX@|
|jmp|(ZA2L@)|

MON_CMD_CRC@|jsr|MON_PARSE_HEX@|
|!MOVW|ZA2L@,ZA1L@|
|iny||
|jsr|MON_PARSE_HEX@|the length in pages
|lda|ZA2L@|
|sta|ZCOUNT@|
|!PUSHAXY||
|jsr|CRC32_INIT@|
|jsr|CRC32_UPDATE_BLOCK@|
|jsr|CRC32_FINISH@|
|!PULLAXY||
|ldx|#3|
MON_CMD_CRC_PRINT@|lda|ZCRC0@,x|highest byte first
|jsr|MON_PRINT_HEX_BYTE@|
|dex||
|bpl|MON_CMD_CRC_PRINT@|
|rts||

; steps a1 and a4; carry set once a1 has passed a2
MON_NEXT_ADDRESS@|lda|ZA1L@|
|cmp|ZA2L@|
|lda|ZA1H@|
|sbc|ZA2H@|
|inc|ZA1L@|
|bne|MON_NEXT_ADDRESS_A4@|
|inc|ZA1H@|
MON_NEXT_ADDRESS_A4@|inc|ZA4L@|
|bne|MON_NEXT_ADDRESS_DONE@|
|inc|ZA4H@|
MON_NEXT_ADDRESS_DONE@|rts||

; ----------------------------------------------------------------------
; crc-32: four pages of table, built once, then one look-up per byte
; ----------------------------------------------------------------------
CRC32_TABLE_BUILD@|ldx|#0|
CRC32_TABLE_BUILD_BYTE@|stx|ZCRC0@|the entry's index
|lda|#0|
|sta|ZCRC1@|
|sta|ZCRC2@|
|sta|ZCRC3@|
|ldy|#8|
CRC32_TABLE_BUILD_BIT@|lsr|ZCRC3@|
|ror|ZCRC2@|
|ror|ZCRC1@|
|ror|ZCRC0@|
|bcc|CRC32_TABLE_BUILD_NO_XOR@|
|lda|ZCRC3@|
|eor|#CRC32_POLY_B3@|
|sta|ZCRC3@|
|lda|ZCRC2@|
|eor|#CRC32_POLY_B2@|
|sta|ZCRC2@|
|lda|ZCRC1@|
|eor|#CRC32_POLY_B1@|
|sta|ZCRC1@|
|lda|ZCRC0@|
|eor|#CRC32_POLY_B0@|
|sta|ZCRC0@|
CRC32_TABLE_BUILD_NO_XOR@|dey||
|bne|CRC32_TABLE_BUILD_BIT@|
|lda|ZCRC0@|
|sta|CRC32_TABLE_T0@,x|
|lda|ZCRC1@|
|sta|CRC32_TABLE_T1@,x|
|lda|ZCRC2@|
|sta|CRC32_TABLE_T2@,x|
|lda|ZCRC3@|
|sta|CRC32_TABLE_T3@,x|
|inx||
|bne|CRC32_TABLE_BUILD_BYTE@|
|rts||

CRC32_INIT@|lda|#$FF|
|sta|ZCRC0@|
|sta|ZCRC1@|
|sta|ZCRC2@|
|sta|ZCRC3@|
|rts||

; the byte in a into the crc
CRC32_UPDATE_BYTE@|eor|ZCRC0@|
|tax||
|lda|ZCRC1@|
|eor|CRC32_TABLE_T0@,x|
|sta|ZCRC0@|
|lda|ZCRC2@|
|eor|CRC32_TABLE_T1@,x|
|sta|ZCRC1@|
|lda|ZCRC3@|
|eor|CRC32_TABLE_T2@,x|
|sta|ZCRC2@|
|lda|CRC32_TABLE_T3@,x|
|sta|ZCRC3@|
|rts||

; zcount pages from a1
CRC32_UPDATE_BLOCK@|ldy|#0|
CRC32_UPDATE_BLOCK_LOOP@|lda|(ZA1L@),y|
|jsr|CRC32_UPDATE_BYTE@|
|iny||
|bne|CRC32_UPDATE_BLOCK_LOOP@|
|inc|ZA1H@|
|dec|ZCOUNT@|
|bne|CRC32_UPDATE_BLOCK_LOOP@|
|rts||

CRC32_FINISH@|ldx|#3|
CRC32_FINISH_LOOP@|lda|ZCRC0@,x|
|eor|#$FF|
|sta|ZCRC0@,x|
|dex||
|bpl|CRC32_FINISH_LOOP@|
|rts||

; checks the routine against the value every crc-32 gives for "123456789"
CRC32_SELF_TEST@|jsr|CRC32_INIT@|
|ldy|#0|
CRC32_SELF_TEST_LOOP@|lda|CRC32_CHECK_INPUT@,y|
|jsr|CRC32_UPDATE_BYTE@P|the previous copy's
|iny||
|cpy|#CRC32_CHECK_LENGTH@|
|bcc|CRC32_SELF_TEST_LOOP@|
|jsr|CRC32_FINISH@|
|ldx|#3|
CRC32_SELF_TEST_CMP@|lda|ZCRC0@,x|
|cmp|CRC32_CHECK_VALUE@,x|
|bne|CRC32_SELF_TEST_FAIL@|
|dex||
|bpl|CRC32_SELF_TEST_CMP@|
|clc||
|rts||
CRC32_SELF_TEST_FAIL@|lda|#MON_MSG_ERROR@&$FF|
|ldy|#MON_MSG_ERROR@/256|
|jsr|MON_PRINT_MSG@|
|sec||
|rts||

MON_NEXT_COPY@|jmp|MON_RESET@N|the next copy

; ----------------------------------------------------------------------
; tables and messages
; ----------------------------------------------------------------------
MON_COMMAND_LETTERS@|fcb|$AE,$BA,$CD,$D6,$C7,$C3|. : m v g c
MON_COMMAND_ADDRESSES@|fdb|MON_CMD_DUMP@,MON_CMD_DEPOSIT@,MON_CMD_MOVE@|
|fdb|MON_CMD_VERIFY@,MON_CMD_GO@,MON_CMD_CRC@|
MON_HEX_DIGITS@|fcc|0123456789ABCDEF|
MON_MSG_BANNER@|fcc|MONITOR COPY #|
|fcb|MON_CHAR_RETURN@,0|
MON_MSG_ERROR@|fcc|ERR|
|fcb|$87,0|a bell, then the end
CRC32_CHECK_INPUT@|fcc|123456789|
CRC32_CHECK_VALUE@|fcb|$26,$39,$F4,$CB|$CBF43926, low byte first
CRC32_NIBBLE_TABLE@|fcb|$00,$00,$00,$00,$64,$10,$B7,$1D|the 16 entries of a nibble table
|fcb|$C8,$20,$6E,$3B,$AC,$30,$D9,$26|
|fcb|$90,$41,$DC,$76,$F4,$51,$6B,$6B|
|fcb|$58,$61,$B2,$4D,$3C,$71,$05,$50|
|fcb|$20,$83,$B8,$ED,$44,$93,$0F,$F0|
|fcb|$E8,$A3,$D6,$D6,$8C,$B3,$61,$CB|
|fcb|$B0,$C2,$64,$9B,$D4,$D2,$D3,$86|
|fcb|$78,$E2,$0A,$A0,$1C,$F2,$BD,$BD|
'''

REAL_MACRO_DEFS = {
    'talpo': [('MOVW', 'MACRO', 'QQS,QQD'), ('', 'lda', 'QQS'), ('', 'sta', 'QQD'),
              ('', 'lda', 'QQS+1'), ('', 'sta', 'QQD+1'), ('', 'ENDM', ''),
              ('PUSHAXY', 'MACRO', ''), ('', 'pha', ''), ('', 'txa', ''), ('', 'pha', ''),
              ('', 'tya', ''), ('', 'pha', ''), ('', 'ENDM', ''),
              ('PULLAXY', 'MACRO', ''), ('', 'pla', ''), ('', 'tay', ''), ('', 'pla', ''),
              ('', 'tax', ''), ('', 'pla', ''), ('', 'ENDM', '')],
    '64tass': [('MOVW', '.macro', ''), ('', 'lda', '\\1'), ('', 'sta', '\\2'),
               ('', 'lda', '\\1+1'), ('', 'sta', '\\2+1'), ('', '.endm', ''),
               ('PUSHAXY', '.macro', ''), ('', 'pha', ''), ('', 'txa', ''), ('', 'pha', ''),
               ('', 'tya', ''), ('', 'pha', ''), ('', '.endm', ''),
               ('PULLAXY', '.macro', ''), ('', 'pla', ''), ('', 'tay', ''), ('', 'pla', ''),
               ('', 'tax', ''), ('', 'pla', ''), ('', '.endm', '')],
    'dasm': [('', 'MAC', 'MOVW'), ('', 'lda', '{1}'), ('', 'sta', '{2}'),
             ('', 'lda', '{1}+1'), ('', 'sta', '{2}+1'), ('', 'ENDM', ''),
             ('', 'MAC', 'PUSHAXY'), ('', 'pha', ''), ('', 'txa', ''), ('', 'pha', ''),
             ('', 'tya', ''), ('', 'pha', ''), ('', 'ENDM', ''),
             ('', 'MAC', 'PULLAXY'), ('', 'pla', ''), ('', 'tay', ''), ('', 'pla', ''),
             ('', 'tax', ''), ('', 'pla', ''), ('', 'ENDM', '')],
}
# The bytes of each macro's body: MOVW's arguments are zero-page names.
REAL_MACRO_SIZE = {'MOVW': 8, 'PUSHAXY': 5, 'PULLAXY': 5}

# Layouts: the columns (counted from 0) of the mnemonic, the operand and a
# trailing comment; whether tabs or spaces fill the gaps; whether a label too
# long for the mnemonic column stands on a line of its own (else one blank
# or tab follows it). Layout 1 starts the operand at column 32, just past the
# first 32 bytes of the line; layouts 3, 4 and 5 end the mnemonic inside
# them and start the operand further on, after a longer run of blanks.
REAL_LAYOUTS = [
    {'cols': (16, 24, 40), 'tabs': False, 'alone': True},
    {'cols': (24, 32, 48), 'tabs': False, 'alone': False},
    {'cols': (16, 24, 40), 'tabs': True, 'alone': False},
    {'cols': (24, 34, 56), 'tabs': False, 'alone': True},
    {'cols': (20, 36, 60), 'tabs': False, 'alone': False},
    {'cols': (24, 40, 56), 'tabs': True, 'alone': True},
    # Only in the "alt" shape.
    {'cols': (12, 20, 36), 'tabs': False, 'alone': True},
    {'cols': (20, 28, 44), 'tabs': True, 'alone': False},
    {'cols': (26, 35, 60), 'tabs': False, 'alone': False},
]

# Comments for lines that the template leaves without one.
REAL_REMARKS = ['next one', 'keep it', 'and again', 'done yet?', 'no: go on',
                'the low byte', 'the high byte', 'save it', 'for the caller',
                'count down', 'one more', 'back to the loop']

BRANCHES = {'bcc', 'bcs', 'beq', 'bmi', 'bne', 'bpl', 'bvc', 'bvs'}


def parse_template(text):
    """The template's lines: ('comment', text), ('blank',) or
    ('src', label, mnemonic, operand, comment) with the copy marks in place."""
    assert not any(k in text for k in ('MACRO', 'ENDM', 'LOCAL'))
    out = []
    for t in text.split('\n'):
        if t.startswith(';'):
            out.append(('comment', t[2:]))
        elif not t:
            out.append(('blank',))
        else:
            label, mn, op, comment = t.split('|')
            out.append(('src', label, mn, op, comment))
    return out


REAL_EQUATE_LINES = parse_template(REAL_EQUATES.rstrip('\n'))
REAL_CODE_LINES = parse_template(REAL_CODE.rstrip('\n'))
# Every equate's value, by its name in the template: the zero-page ones
# give zero-page operands.
REAL_EQUATE_VALUES = {st[1]: int(st[3][1:], 16) if st[3].startswith('$') else int(st[3])
                      for st in REAL_EQUATE_LINES if st[0] == 'src'}


def real_size(mn, op):
    """Bytes of one template statement."""
    if mn.startswith('!'):
        return REAL_MACRO_SIZE[mn[1:]]
    if mn == 'equ':
        return 0
    if mn == 'fcb':
        return len(op.split(','))
    if mn == 'fdb':
        return 2 * len(op.split(','))
    if mn == 'fcc':
        return len(op.replace('#', '%05d' % 0))
    if mn in BRANCHES:
        return 2
    if op in ('', 'A'):
        return 1
    if op.startswith('#') or op.endswith(',x)') or op.endswith('),y'):
        return 2
    if op.startswith('('):
        return 3
    name = op.split(',')[0]
    zero_page = REAL_EQUATE_VALUES.get(name, 0x100) < 0x100
    if not zero_page or mn in ('jsr', 'jmp') or (op.endswith(',y') and mn not in ('ldx', 'stx')):
        return 3
    return 2


# The template of one copy, each statement with its size.
REAL_TEMPLATE = [(st, real_size(st[2], st[3]) if st[0] == 'src' else 0)
                 for st in REAL_EQUATE_LINES + [('blank',)] + REAL_CODE_LINES]


def real_copy(r, k):
    """Copy k of the monitor, its names ending in _k (5 digits)."""
    me, prev, nxt = '_%05d' % k, '_%05d' % max(k - 1, 1), '_%05d' % (k + 1)
    layout = shape['real_layouts'][r.next(len(shape['real_layouts']))]
    upper = r.next(4) == 0  # some programmers write the mnemonics in capitals
    odds = shape['real_comment_odds']
    rename = lambda t: t.replace('@P', prev).replace('@N', nxt).replace('@', me)
    out = [('comment', '-' * 70),
           ('comment', 'copy %d: a small monitor and a crc-32 routine' % k),
           ('comment', '-' * 70)]
    for st, size in REAL_TEMPLATE:
        if st[0] != 'src':
            out.append(st)
            continue
        _, label, mn, op, comment = st
        if mn == 'fcc':
            op = op.replace('#', '%05d' % k)
        elif upper and mn not in ('equ', 'fcb', 'fdb') and not mn.startswith('!'):
            mn, op = mn.upper(), op.replace(',x', ',X').replace(',y', ',Y')
        if not comment and mn not in ('equ', 'fcb', 'fdb', 'fcc') and r.next(odds) == 0:
            comment = REAL_REMARKS[r.next(len(REAL_REMARKS))]
        out.append(('src', layout, rename(label), mn, rename(op), comment, size))
    out.append(('blank',))
    return out


def real(n, r):
    head = [('comment', 'real-code program, %d lines: a monitor and crc-32, renamed per copy' % n),
            ('blank',), ('rdefs',), ('blank',)]
    used = sum(talpo_lines(s) for s in head) + 1
    blocks, k = [], 1
    while used < n:
        blk = real_copy(r, k)
        blocks.append(blk)
        used += sum(talpo_lines(s) for s in blk)
        k += 1
    blocks.append([('src', 0, 'MON_RESET_%05d' % k, 'rts', '', 'the end', 1)])
    return head, blocks


def pad_to(s, col, tabs):
    """s followed by blanks up to column col, at least one."""
    if not tabs:
        return s + ' ' * max(1, col - len(s))
    width = len(s.expandtabs(8))
    s += '\t'
    width = (width // 8 + 1) * 8
    while width < col:
        s += '\t'
        width += 8
    return s


def label_alone(layout, label, mn):
    """Whether the label of a statement stands on a line of its own."""
    lay = REAL_LAYOUTS[layout]
    return bool(label) and lay['alone'] and mn != 'equ' and len(label) >= lay['cols'][0]


def real_line(layout, label, mn, op, comment):
    lay = REAL_LAYOUTS[layout]
    mcol, ocol, ccol = lay['cols']
    s = pad_to(label, mcol, lay['tabs'])
    s += mn
    if op:
        s = pad_to(s, ocol, lay['tabs']) + op
    if comment:
        s = pad_to(s, ccol, lay['tabs']) + '; ' + comment
    return s


def render_real(st, d, out):
    _, layout, label, mn, op, comment, _ = st
    if label_alone(layout, label, mn):
        out.append(label)
        label = ''
    if mn.startswith('!'):
        name = mn[1:]
        mn = {'talpo': '', '64tass': '#', 'dasm': ''}[d] + name
        if d == 'talpo':
            label = '!'
    elif mn == 'equ':
        mn = {'talpo': 'equ', '64tass': '=', 'dasm': 'equ'}[d]
    elif mn == 'fcb':
        mn = {'talpo': 'fcb', '64tass': '.byte', 'dasm': '.byte'}[d]
    elif mn == 'fdb':
        mn = {'talpo': 'fdb', '64tass': '.word', 'dasm': '.word'}[d]
    elif mn == 'fcc':
        mn, op = {'talpo': ('fcc', '/%s/' % op), '64tass': ('.text', '"%s"' % op),
                  'dasm': ('dc.b', '"%s"' % op)}[d]
    elif op in ('A', 'a') and d == 'dasm':
        op = ''
    elif op == 'A' and mn.islower():
        op = 'a'
    out.append(real_line(layout, label, mn, op, comment))


# --------------------------------------------------------------- workloads

def talpo_lines(st):
    """Source lines that a statement takes in talpo's file."""
    if st[0] == 'if0':
        return 2 + len(st[1])
    if st[0] == 'defs':
        return len(MACRO_DEFS['talpo'])
    if st[0] == 'rdefs':
        return len(REAL_MACRO_DEFS['talpo'])
    if st[0] == 'src':
        return 2 if label_alone(st[1], st[2], st[3]) else 1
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
    if i % shape['if0_every'] == 0:
        s.append(('if0', [('ins', None, 'lda', 'imm', r.next(256)),
                          ('ins', None, 'sta', 'abs', ab()),
                          ('ins', None, 'jmp', 'abs', b)]))
    s += [('words', v, [b, nb]),
          ('bytes', t, [r.next(256) for _ in range(1 + r.next(6))]),
          ('text', None, WORDS[r.next(len(WORDS))])]
    if i % shape['fill_every'] == 0:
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
    names = [shape['label_format'] % k for k in range(n)]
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
        if i % shape['comment_every'] == 0:
            blk.append(('comment', 'call %d' % i))
        blocks.append(blk)
        used += len(blk)
    return head, blocks


def build(workload, n, start=DEFAULT_START):
    r = Lcg(start)
    if workload == 'mixed':
        head, blocks = mixed(n, r)
    elif workload == 'asc':
        head, blocks = labels(n, r, False)
    elif workload == 'rand':
        head, blocks = labels(n, r, True)
    elif workload == 'macros':
        head, blocks = macros(n, r)
    elif workload == 'real':
        head, blocks = real(n, r)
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
    global shape
    args, start, shape_name = sys.argv[1:], None, None
    while args and args[0].startswith('--'):
        if len(args) < 2 or args[0] not in ('--start', '--shape'):
            raise SystemExit(__doc__)
        if args[0] == '--start':
            start = int(args[1])
        else:
            shape_name = args[1]
            if shape_name not in SHAPES:
                raise SystemExit('unknown shape ' + shape_name)
        args = args[2:]
    if len(args) != 3:
        raise SystemExit(__doc__)
    workload, n, outdir = args[0], int(args[1]), args[2]
    shape = SHAPES[shape_name or 'default']
    stmts = build(workload, n, DEFAULT_START if start is None else start)
    base = '%s_%d' % (workload, n)
    if start is not None:
        base += '_s%d' % start
    if shape_name is not None:
        base += '_' + shape_name
    for d, ext in (('talpo', 'asm'), ('64tass', '64tass'), ('dasm', 'dasm')):
        out = []
        for st in stmts:
            render(st, d, out)
        with open('%s/%s.%s' % (outdir, base, ext), 'w') as f:
            f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
