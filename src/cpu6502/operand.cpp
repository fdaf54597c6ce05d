#include "cpu6502/operand.h"

#include <cstring>

#include "base/diag.h"
#include "base/state.h"
#include "expr/eval.h"
#include "base/chars.h"
#include "output/emit.h"

namespace talpo {

uint16_t value_ready = 0;

// Opcode bits 2 to 4 select the form of an instruction that has several.
constexpr uint16_t OPCODE_FORM_BITS = 0x1C;

uint16_t operand_mode() {
  const char* text = operand_field;
  if (text[0] == '#') return MODE_IMM;
  const bool starts_with_a = text[0] == 'A' || text[0] == 'a';
  if (starts_with_a && (text[1] == '\0' || text[1] == ' ' || text[1] == '\t')) return MODE_ACC;

  int x_count = 0, y_count = 0;
  for (const char* p = text + (starts_with_a ? 1 : 0); *p && *p != ' ' && *p != '\t'; ++p) {
    if (*p != ',') continue;
    if (p[1] == 'X' || p[1] == 'x') ++x_count;
    if (p[1] == 'Y' || p[1] == 'y') ++y_count;
  }
  if (text[0] == '(') return x_count ? MODE_INDX : y_count ? MODE_INDY : MODE_IND;
  return x_count ? MODE_ZPX : y_count ? MODE_ZPY : MODE_ZP;
}

namespace {

// The closing part of an indexed or indirect operand and its message.
struct suffix_rule {
  const char* upper;
  const char* lower;
  const char* missing;
};

constexpr suffix_rule SUFFIX_X = {",X", ",x", "Missing ',X'"};
constexpr suffix_rule SUFFIX_Y = {",Y", ",y", "Missing ',Y'"};
constexpr suffix_rule SUFFIX_INDX = {",X)", ",x)", "Missing ',X)'"};
constexpr suffix_rule SUFFIX_INDY = {"),Y", "),y", "Missing '),Y'"};

void check_suffix(const suffix_rule& rule) {
  if (match_word(scan_ptr, rule.upper) || match_word(scan_ptr, rule.lower))
    set_scan_ptr(scan_ptr + std::strlen(rule.upper));
  else
    asm_error(rule.missing);
}

uint16_t absolute_counterpart(uint16_t mode) {
  return mode == MODE_ZP ? MODE_ABS : mode == MODE_ZPX ? MODE_ABSX : MODE_ABSY;
}

bool fits_zero_page() {
  return !abs_forced && static_cast<int16_t>(expr_value) >= 0 && expr_value <= 0xFF;
}

void evaluate_unless_ready() {
  if (!value_ready) eval_expr();
}

// A zero-page attempt: emits the short form, or hands back the absolute mode.
void parse_zero_page(uint16_t& opcode, uint16_t& mode) {
  const char* start = scan_ptr;
  eval_expr();
  if (!fits_zero_page()) {
    set_scan_ptr(start);
    if (mode == MODE_ZP) value_ready = 1;  // indexed forms evaluate again
    mode = absolute_counterpart(mode);
    opcode &= static_cast<uint16_t>(~OPCODE_FORM_BITS);
    return;
  }
  emit_byte(opcode);
  emit_byte(lo_byte(expr_value));
  if (mode == MODE_ZPX) check_suffix(SUFFIX_X);
  if (mode == MODE_ZPY) check_suffix(SUFFIX_Y);
}

void parse_absolute(uint16_t opcode, uint16_t mode) {
  emit_byte(opcode);
  evaluate_unless_ready();
  emit_word(expr_value);
  if (mode == MODE_ABSX) check_suffix(SUFFIX_X);
  if (mode == MODE_ABSY) check_suffix(SUFFIX_Y);
}

void parse_relative(uint16_t opcode) {
  eval_expr();
  const int16_t offset = static_cast<int16_t>(static_cast<uint16_t>(expr_value - (location_counter + 2)));
  emit_byte(opcode);
  if (pass_number == 2 && (offset < -128 || offset > 127)) {
    asm_error("Branch out of Range");
    emit_byte(0xFE);  // a branch to itself
    return;
  }
  emit_byte(lo_byte(static_cast<uint16_t>(offset)));
}

void parse_indirect(uint16_t opcode, uint16_t mode) {
  set_scan_ptr(scan_ptr + 1);  // the "("
  emit_byte(opcode);
  eval_expr();
  if (mode == MODE_IND) {
    emit_word(expr_value);
    if (*scan_ptr == ')')
      set_scan_ptr(scan_ptr + 1);
    else
      asm_error("Missing ')'");
    return;
  }
  emit_byte(lo_byte(expr_value));
  check_suffix(mode == MODE_INDX ? SUFFIX_INDX : SUFFIX_INDY);
}

}  // namespace

void parse_operand(uint16_t& opcode, uint16_t& mode) {
  switch (mode) {
    case MODE_IMPL:
    case MODE_ACC:
      emit_byte(opcode);
      break;
    case MODE_IMM:
      set_scan_ptr(scan_ptr + 1);  // the "#"
      emit_byte(opcode);
      eval_expr();
      emit_byte(lo_byte(expr_value));
      break;
    case MODE_ZP:
    case MODE_ZPX:
    case MODE_ZPY:
      parse_zero_page(opcode, mode);
      break;
    case MODE_ABS:
    case MODE_ABSX:
    case MODE_ABSY:
      parse_absolute(opcode, mode);
      break;
    case MODE_REL:
      parse_relative(opcode);
      break;
    case MODE_INDX:
    case MODE_INDY:
    case MODE_IND:
      parse_indirect(opcode, mode);
      break;
    default:
      asm_error("Unknown Addressing Mode");
      break;
  }
}

}  // namespace talpo
