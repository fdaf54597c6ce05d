// Directive handler: the entry sequence that every directive passes through
// and the table of directive codes to their handlers (data in data.h,
// conditionals in cond.h, options, paging and end in options.h).
#pragma once

#include <cstdint>

namespace talpo {

// Directive codes of the mnemonic table.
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

// Carries out the directive with the given code for the current statement:
// the conditionals always; any other only while cond_assembling(), after
// defining its label (but for "equ" and "set") at the location counter and
// setting show_address. A code out of range stops the run ("Pseudo error").
void do_pseudo(uint16_t code);

}  // namespace talpo
