// Operand addressing modes: classifies the operand text of an instruction and
// encodes the instruction in the mode that do_op settled.
#pragma once

#include <bit>
#include <cstdint>

namespace talpo {

// Addressing modes. All but MODE_ACC and MODE_IMPL equal the mode_mask bit
// of the same mode in the mnemonic table.
constexpr uint16_t MODE_IMM = 2;      // #expr
constexpr uint16_t MODE_ZP = 4;       // expr, one byte
constexpr uint16_t MODE_ZPX = 8;      // expr,X one byte
constexpr uint16_t MODE_ZPY = 16;     // expr,Y one byte
constexpr uint16_t MODE_ABS = 32;     // expr, two bytes
constexpr uint16_t MODE_ABSX = 64;    // expr,X two bytes
constexpr uint16_t MODE_ABSY = 128;   // expr,Y two bytes
constexpr uint16_t MODE_ACC = 109;    // A
constexpr uint16_t MODE_IMPL = 256;   // operand ignored
constexpr uint16_t MODE_REL = 512;    // branch target, signed offset byte
constexpr uint16_t MODE_INDX = 1024;  // (expr,X)
constexpr uint16_t MODE_INDY = 2048;  // (expr),Y
constexpr uint16_t MODE_IND = 4096;   // (expr), two bytes

// A small number for each mode, for tables indexed by mode: the number of
// low zero bits, 0 to 12, different for every mode (MODE_ACC is odd: 0).
constexpr int MODE_INDEXES = 13;
constexpr int mode_index(uint16_t mode) { return std::countr_zero(mode); }

// Set when the operand has been read and a second reading could change
// nothing: by operand_mode_read for a number, and when a zero-page attempt
// fell back to its absolute mode after evaluating (always for MODE_ZP; for
// the indexed modes see operand.cpp). The zero-page attempt and the absolute
// encoding then use expr_value and scan_ptr as that reading left them.
// Cleared by do_op at the start of every instruction.
extern uint16_t value_ready;

// While set, an indexed operand whose zero-page attempt does not fit is
// always read a second time for its absolute form, as the plain rule reads
// it, in place of keeping the first reading where a second provably changes
// nothing: the twin of that fast path. Set only by the agreement tests and
// the fuzz target, around whole runs; it selects the code and is no state of
// a run, so reset_all_modules leaves it as it is.
extern bool plain_indexed_readings;

// The mode that the syntax of operand_field asks for: MODE_IMM, MODE_ACC,
// MODE_ZP, MODE_ZPX, MODE_ZPY, MODE_INDX, MODE_INDY or MODE_IND. For the
// commonest operands, a hexadecimal number with no operator after it
// ("$D33", "$C29,x"), it also reads the number at scan_ptr (operand_field)
// as eval_expr would and sets value_ready: the text is then scanned once,
// where the mode's scan and eval_expr each read it. An operand that begins
// with a name has the name's end noted for the evaluator (note_name_end).
uint16_t operand_mode_read();

// The plain twin of operand_mode_read, never used by the assembler: the mode that the syntax of `text` asks for, by the rule in
// its plainest form ("#" first, a lone "A", else the count of ",X" and ",Y"
// up to the first blank, and a leading "(" for the indirect modes). The
// agreement tests and the fuzz target require the same mode of both, and
// check the numbers that operand_mode_read reads itself against eval_expr.
uint16_t operand_mode_plain(const char* text);

// Emits `opcode` and the operand bytes in `mode`, one of the modes that have
// a single form (not MODE_ZP, MODE_ZPX, MODE_ZPY), reading the operand at
// scan_ptr. MODE_ABS, MODE_ABSX and MODE_ABSY take the value a failed
// encode_zero_page left when value_ready is set.
void encode_in_mode(uint16_t opcode, uint16_t mode);

// A zero-page attempt in MODE_ZP, MODE_ZPX or MODE_ZPY: emits `opcode` and
// the operand byte and returns true; or, when the value does not fit, emits
// nothing and returns false, leaving the operand for the absolute form.
// Takes the value operand_mode_read left when value_ready is set.
bool encode_zero_page(uint16_t opcode, uint16_t mode);

// After a failed encode_zero_page: emits `opcode` in MODE_ABS, MODE_ABSX or
// MODE_ABSY as encode_in_mode would, without its switch on the mode.
void encode_absolute(uint16_t opcode, uint16_t mode);

// The absolute counterpart of a zero-page mode.
constexpr uint16_t absolute_counterpart(uint16_t mode) {
  return mode == MODE_ZP ? MODE_ABS : mode == MODE_ZPX ? MODE_ABSX : MODE_ABSY;
}

// The opcode of the absolute form of `opcode` (of a zero-page form): its
// form bits, 2 to 4, replaced by `abs_bits`.
constexpr uint16_t absolute_opcode(uint16_t opcode, uint16_t abs_bits) {
  constexpr uint16_t OPCODE_FORM_BITS = 0x1C;
  return static_cast<uint16_t>((opcode & ~OPCODE_FORM_BITS) | abs_bits);
}

}  // namespace talpo
