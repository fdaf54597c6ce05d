// Operand addressing modes: classifies the operand text of an instruction and
// encodes the instruction in the mode that do_op settled.
#pragma once

#include <cstdint>

namespace talpo {

// Addressing modes, numbered from 0 so that the encoder's switch on them is
// one jump.
constexpr uint16_t MODE_IMPL = 0;   // operand ignored
constexpr uint16_t MODE_ACC = 1;    // A
constexpr uint16_t MODE_IMM = 2;    // #expr
constexpr uint16_t MODE_ZP = 3;     // expr, one byte
constexpr uint16_t MODE_ZPX = 4;    // expr,X one byte
constexpr uint16_t MODE_ZPY = 5;    // expr,Y one byte
constexpr uint16_t MODE_ABS = 6;    // expr, two bytes
constexpr uint16_t MODE_ABSX = 7;   // expr,X two bytes
constexpr uint16_t MODE_ABSY = 8;   // expr,Y two bytes
constexpr uint16_t MODE_REL = 9;    // branch target, signed offset byte
constexpr uint16_t MODE_INDX = 10;  // (expr,X)
constexpr uint16_t MODE_INDY = 11;  // (expr),Y
constexpr uint16_t MODE_IND = 12;   // (expr), two bytes
constexpr uint16_t MODE_COUNT = 13; // modes run from 0 to MODE_COUNT - 1

// Set when a zero-page attempt fell back to its absolute mode after
// evaluating, and a second reading of the operand could change nothing (always
// for MODE_ZP; for the indexed modes see operand.cpp): the absolute encoding
// then uses expr_value and scan_ptr as the first reading left them.
// Cleared by do_op at the start of every instruction.
extern uint16_t value_ready;

// The mode that the syntax of operand_field asks for: MODE_IMM, MODE_ACC,
// MODE_ZP, MODE_ZPX, MODE_ZPY, MODE_INDX, MODE_INDY or MODE_IND.
uint16_t operand_mode();

// Emits `opcode` and the operand bytes in `mode`, reading the operand at
// scan_ptr; or, for a zero-page mode whose value does not fit, emits nothing,
// turns `mode` into its absolute counterpart and clears opcode bits 2 to 4.
void parse_operand(uint16_t& opcode, uint16_t& mode);

}  // namespace talpo
