#include "cpu6502/operand.h"

#include "base/chars.h"
#include "base/diag.h"
#include "base/state.h"
#include "expr/eval.h"
#include "expr/fwdref.h"
#include "output/emit.h"

namespace talpo {

uint16_t value_ready = 0;
bool plain_indexed_readings = false;

namespace {

// What the mode's scan needs to know of each byte: most bytes are
// passed over with one table look-up.
enum scan_class : uint8_t { SCAN_OTHER, SCAN_END, SCAN_COMMA };

struct scan_table {
  scan_class at[256];
};

constexpr scan_table build_scan_table() {
  scan_table t{};
  t.at[static_cast<unsigned char>('\0')] = SCAN_END;
  t.at[static_cast<unsigned char>(' ')] = SCAN_END;
  t.at[static_cast<unsigned char>('\t')] = SCAN_END;
  t.at[static_cast<unsigned char>(',')] = SCAN_COMMA;
  return t;
}

constexpr scan_table scan_classes = build_scan_table();

// Only "X" and "x" give 'x' when bit 5 is set (likewise "Y", "y"): one
// comparison tests both cases of an index register letter.
bool is_either_case(char c, char lower) { return (static_cast<unsigned char>(c) | 0x20) == static_cast<unsigned char>(lower); }

}  // namespace

namespace {

// The mode of an operand that does not begin with "(", from `p` on: a ",X"
// anywhere before the first blank wins over a ",Y" (the first one ends the
// scan). Nothing before `p` may be a comma.
[[gnu::always_inline]] inline uint16_t mode_scanned_from(const char* p) {
  bool has_y = false;
  for (;; ++p) {
    const scan_class c = scan_classes.at[static_cast<unsigned char>(*p)];
    if (c == SCAN_OTHER) continue;
    if (c == SCAN_END) break;
    if (is_either_case(p[1], 'x')) return MODE_ZPX;
    has_y |= is_either_case(p[1], 'y');
  }
  return has_y ? MODE_ZPY : MODE_ZP;
}

// The mode that the syntax of `text` asks for.
[[gnu::always_inline]] inline uint16_t mode_of(const char* text) {
  if (text[0] == '#') return MODE_IMM;
  const bool starts_with_a = text[0] == 'A' || text[0] == 'a';
  if (starts_with_a && (text[1] == '\0' || text[1] == ' ' || text[1] == '\t')) return MODE_ACC;
  const uint16_t indexed = mode_scanned_from(text + (starts_with_a ? 1 : 0));
  if (text[0] != '(') return indexed;
  return indexed == MODE_ZPX ? MODE_INDX : indexed == MODE_ZPY ? MODE_INDY : MODE_IND;
}

}  // namespace

uint16_t operand_mode_plain(const char* text) {
  if (text[0] == '#') return MODE_IMM;
  const bool a = text[0] == 'A' || text[0] == 'a';
  if (a && (text[1] == '\0' || text[1] == ' ' || text[1] == '\t')) return MODE_ACC;
  int x_count = 0, y_count = 0;
  for (const char* p = a ? text + 1 : text; *p != '\0' && *p != ' ' && *p != '\t'; ++p) {
    if (*p != ',') continue;
    if (p[1] == 'X' || p[1] == 'x') ++x_count;
    if (p[1] == 'Y' || p[1] == 'y') ++y_count;
  }
  if (text[0] == '(') return x_count ? MODE_INDX : y_count ? MODE_INDY : MODE_IND;
  return x_count ? MODE_ZPX : y_count ? MODE_ZPY : MODE_ZP;
}

// An operand that begins with a name: the name's bytes are bytes the mode's
// scan passes over, so it goes on from the name's end, which the evaluator
// is told so that it reads the name's bytes no second time.
[[gnu::noinline]] uint16_t mode_after_name(const char* text) {
  const char* end = name_end(text);
  if (end == text + 1 && is_either_case(text[0], 'a') && scan_classes.at[static_cast<unsigned char>(*end)] == SCAN_END)
    return MODE_ACC;
  note_name_end(text, end);
  return mode_scanned_from(end);
}

// The digits of a "$" number are bytes the mode's scan passes over, so it
// goes on from where the number ends; the number is the whole expression
// unless an operator follows it.
uint16_t operand_mode_read() {
  const char* text = operand_field;
  if (text[0] != '$') return starts_name(text[0]) ? mode_after_name(text) : mode_of(text);
  uint16_t value;
  const char* end = read_hex_expression(text + 1, value);
  if (!end) return mode_of(text);
  take_number(value, end);
  value_ready = 1;
  return mode_scanned_from(end);
}

namespace {

// The closing part of an indexed or indirect operand, written with a small
// index letter (either case matches), and its message.
struct suffix_rule {
  char text[4];
  const char* missing;
};

constexpr suffix_rule SUFFIX_X = {",x", "Missing ',X'"};
constexpr suffix_rule SUFFIX_Y = {",y", "Missing ',Y'"};
constexpr suffix_rule SUFFIX_INDX = {",x)", "Missing ',X)'"};
constexpr suffix_rule SUFFIX_INDY = {"),y", "Missing '),Y'"};

// Where `text` begins with the suffix of `rule` (the index letter in either
// case) ended by a keyword delimiter or the end: the position after it; else
// null. The same as matching the all-capital and the all-small spelling as
// words. A template, so that each rule's loop runs over a constant text.
template <const suffix_rule& rule>
[[gnu::always_inline]] inline const char* after_suffix(const char* text) {
  for (int i = 0; rule.text[i]; ++i, ++text) {
    const char c = rule.text[i];
    const bool letter = c == 'x' || c == 'y';
    if (letter ? !is_either_case(*text, c) : *text != c) return nullptr;
  }
  return *text == '\0' || is_keyword_delimiter(*text) ? text : nullptr;
}

template <const suffix_rule& rule>
void check_suffix() {
  if (const char* after = after_suffix<rule>(scan_ptr))
    set_scan_ptr(after);
  else
    asm_error(rule.missing);
}

// The ",X" (`x`) or ",Y" suffix of an indexed operand; out of line, so
// that the encoders of the plain forms, the commonest, stay small.
[[gnu::noinline]] void check_index_suffix(bool x) {
  if (x)
    check_suffix<SUFFIX_X>();
  else
    check_suffix<SUFFIX_Y>();
}

bool fits_zero_page() {
  return !abs_forced && static_cast<int16_t>(expr_value) >= 0 && expr_value <= 0xFF;
}

// The indexed absolute forms read their operand a second time; this tells
// whether that second reading, given the first one just made, could change
// anything but the time taken, so that its value can be kept instead.
// It reads the same text with the same symbols (nothing is defined between
// the two) and the same statement address: the same value, ending at the
// same place. Its other effects, all left to a second reading when they
// could happen:
// - pass 1: a forward-reference record for each name not yet defined; each
//   such name sets abs_forced unless the operand began with "<", so with
//   neither flag set no name was missing;
// - pass 2: a cross-reference use for each name (only with a .crf file open);
//   the messages "symbol Undefined on pass 2" and "Division by zero", which
//   both count an error; and the forward-reference records of this
//   statement still pending, one for each name read.
// The one difference kept is abs_forced, which nothing reads after the
// absolute form has been chosen.
bool second_reading_changes_nothing(int32_t errors_before) {
  if (plain_indexed_readings) return false;
  if (pass_number == 1) return !zp_hint && !abs_forced;
  // error_count stops growing at its limit: an unchanged count then proves nothing.
  return !crf_file && error_count == errors_before && errors_before < INT32_MAX && !fwd_pending_here();
}

// Each encoder evaluates its operand before it emits the instruction's
// bytes, all at once: reading the operand depends on no byte emitted (a "*"
// is stmt_address), and emitting on nothing but the value.
// An immediate "$" number with no operator after it ("#$9B", the commonest
// immediate operand) is read here as eval_expr would read it: a number, it
// needs none of the evaluator's work, and leaves no forward-reference record.
void encode_immediate(uint16_t opcode) {
  uint16_t value;
  const char* end;
  if (scan_ptr[1] == '$' && (end = read_hex_expression(scan_ptr + 2, value))) {
    take_number(value, end);
  } else {
    set_scan_ptr(scan_ptr + 1);  // the "#"
    eval_expr();
  }
  emit_two(opcode, lo_byte(expr_value));
}

void encode_relative(uint16_t opcode) {
  eval_expr();
  const int16_t offset = static_cast<int16_t>(static_cast<uint16_t>(expr_value - (location_counter + 2)));
  if (pass_number == 2 && (offset < -128 || offset > 127)) {
    asm_error("Branch out of Range");
    emit_two(opcode, 0xFE);  // a branch to itself
    return;
  }
  emit_two(opcode, lo_byte(static_cast<uint16_t>(offset)));
}

void encode_indirect(uint16_t opcode, uint16_t mode) {
  set_scan_ptr(scan_ptr + 1);  // the "("
  eval_expr();
  if (mode == MODE_IND) {
    emit_three(opcode, expr_value);
    if (*scan_ptr == ')')
      set_scan_ptr(scan_ptr + 1);
    else
      asm_error("Missing ')'");
    return;
  }
  emit_two(opcode, lo_byte(expr_value));
  if (mode == MODE_INDX)
    check_suffix<SUFFIX_INDX>();
  else
    check_suffix<SUFFIX_INDY>();
}

}  // namespace

// With value_ready, scan_ptr is still where the zero-page attempt's reading ended.
void encode_absolute(uint16_t opcode, uint16_t mode) {
  if (!value_ready) eval_expr();
  emit_three(opcode, expr_value);
  if (mode != MODE_ABS) check_index_suffix(mode == MODE_ABSX);
}

// A number read by operand_mode_read reads the same a second time, with no
// other effect, so its value is kept like that of the plain form.
bool encode_zero_page(uint16_t opcode, uint16_t mode) {
  const char* start = scan_ptr;
  const int32_t errors_before = error_count;
  if (!value_ready) eval_expr();
  if (!fits_zero_page()) {
    if (value_ready || mode == MODE_ZP || second_reading_changes_nothing(errors_before))
      value_ready = 1;
    else
      set_scan_ptr(start);
    return false;
  }
  emit_two(opcode, lo_byte(expr_value));
  if (mode != MODE_ZP) check_index_suffix(mode == MODE_ZPX);
  return true;
}

// Switches on the small number of the mode, whose cases are dense. A mode
// with other bits than its own (none is passed) would take the case of its
// lowest bit.
void encode_in_mode(uint16_t opcode, uint16_t mode) {
  switch (mode_index(mode)) {
    case mode_index(MODE_IMPL):
    case mode_index(MODE_ACC):
      emit_byte(opcode);
      return;
    case mode_index(MODE_IMM):
      encode_immediate(opcode);
      return;
    case mode_index(MODE_ABS):
    case mode_index(MODE_ABSX):
    case mode_index(MODE_ABSY):
      encode_absolute(opcode, mode);
      return;
    case mode_index(MODE_REL):
      encode_relative(opcode);
      return;
    case mode_index(MODE_INDX):
    case mode_index(MODE_INDY):
    case mode_index(MODE_IND):
      encode_indirect(opcode, mode);
      return;
    default:
      asm_error("Unknown Addressing Mode");
      return;
  }
}

}  // namespace talpo
