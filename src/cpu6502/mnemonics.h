// Mnemonic table: every instruction and directive name the assembler knows.
#pragma once

#include <cstdint>

namespace talpo {

// One row of the table.
struct mnemonic_entry {
  const char* name;    // lower case
  uint16_t mode_mask;  // instruction: its addressing-mode bits (also its class); directive: MASK_DIRECTIVE
  uint16_t opcode;     // instruction: base opcode; directive: its PSEUDO_* code
  int8_t cycles;       // instruction: base cycle count; directive: 0
};

// The mode_mask of every directive row.
constexpr uint16_t MASK_DIRECTIVE = 0x4000;

// The directive code (opcode) of each directive row, by which do_pseudo
// finds its handler.
constexpr uint16_t PSEUDO_RMB = 0;    // .ds ds rmb
constexpr uint16_t PSEUDO_FCB = 1;    // .byte dfb fcb
constexpr uint16_t PSEUDO_FDB = 2;    // .word dw fdb
constexpr uint16_t PSEUDO_FCC = 3;    // fcc fcs
constexpr uint16_t PSEUDO_ORG = 4;    // org
constexpr uint16_t PSEUDO_EQU = 5;    // equ
constexpr uint16_t PSEUDO_ZMB = 6;    // bsz zmb
constexpr uint16_t PSEUDO_FILL = 7;   // fill
constexpr uint16_t PSEUDO_OPT = 8;    // opt
constexpr uint16_t PSEUDO_TTL = 9;    // nam name spc ttl
constexpr uint16_t PSEUDO_PAGE = 10;  // pag page
constexpr uint16_t PSEUDO_END = 11;   // .end end
constexpr uint16_t PSEUDO_MACRO = 12; // endm macro
constexpr uint16_t PSEUDO_IF = 13;    // .cond if
constexpr uint16_t PSEUDO_ELSE = 14;  // .else else
constexpr uint16_t PSEUDO_ENDIF = 15; // .endc endif
constexpr uint16_t PSEUDO_SET = 16;   // set
constexpr uint16_t PSEUDO_COUNT = 17; // codes run from 0 to PSEUDO_COUNT - 1

constexpr int INSTRUCTION_COUNT = 56;
constexpr int DIRECTIVE_COUNT = 34;

// The 56 instruction rows in name order, then the 34 directive rows in name order.
extern const mnemonic_entry mnemonic_table[INSTRUCTION_COUNT + DIRECTIVE_COUNT];

// The row named exactly `name` (case-sensitive), or null. Instructions are
// searched before directives; nothing is allocated or reported.
const mnemonic_entry* find_mnemonic(const char* name);

// find_mnemonic of the name whose bytes `key` holds folded to lower case,
// the first in the lowest byte and zero bytes after the last (the field
// splitter builds it while it copies the word); 0 finds nothing.
const mnemonic_entry* find_mnemonic_key(uint64_t key);

}  // namespace talpo
