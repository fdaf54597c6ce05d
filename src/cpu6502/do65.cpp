#include "cpu6502/do65.h"

#include "cpu6502/operand.h"
#include "base/diag.h"
#include "base/state.h"

namespace talpo {

namespace {

// How one class encodes one of the modes that operand_mode_read can answer.
enum form_kind : uint8_t {
  FORM_ONE,      // a single form: `mode` with `bits` and `cycles`
  FORM_ZP_ABS,   // zero page if the value fits, else the absolute form
  FORM_ZP_ONLY,  // zero page only; a value that does not fit is illegal
};

constexpr uint16_t ASKED_ANY = 0;  // the class never looks at the operand text

struct class_form {
  uint16_t asked;  // the mode from operand_mode_read
  form_kind kind;
  uint16_t mode;   // the mode it is encoded in (the zero-page one for FORM_ZP_*)
  uint8_t bits;    // ORed into the base opcode
  int8_t cycles;   // extra cycles
  uint8_t abs_bits = 0;
  int8_t abs_cycles = 0;
};

struct insn_class {
  uint16_t mode_mask;
  class_form forms[6];
  int form_count;
};

constexpr insn_class classes[] = {
    {0x0010, {{ASKED_ANY, FORM_ONE, MODE_IMPL, 0x00, 0}}, 1},
    {0x0200, {{ASKED_ANY, FORM_ONE, MODE_REL, 0x00, 0}}, 1},
    {0x0020, {{MODE_ZP, FORM_ONE, MODE_ABS, 0x00, 0}}, 1},
    {0x1020, {{MODE_ZP, FORM_ONE, MODE_ABS, 0x00, 0}, {MODE_IND, FORM_ONE, MODE_IND, 0x20, 3}}, 2},
    {0x0024, {{MODE_ZP, FORM_ZP_ABS, MODE_ZP, 0x04, 0, 0x0C, 1}}, 1},
    {0x0026,
     {{MODE_IMM, FORM_ONE, MODE_IMM, 0x00, 0}, {MODE_ZP, FORM_ZP_ABS, MODE_ZP, 0x04, 1, 0x0C, 2}},
     2},
    {0x002C,
     {{MODE_ZP, FORM_ZP_ABS, MODE_ZP, 0x04, 0, 0x0C, 1}, {MODE_ZPX, FORM_ZP_ONLY, MODE_ZPX, 0x14, 1}},
     2},
    {0x0034,
     {{MODE_ZP, FORM_ZP_ABS, MODE_ZP, 0x04, 0, 0x0C, 1}, {MODE_ZPY, FORM_ZP_ONLY, MODE_ZPY, 0x14, 1}},
     2},
    {0x006C,
     {{MODE_ZP, FORM_ZP_ABS, MODE_ZP, 0x04, 0, 0x0C, 1},
      {MODE_ZPX, FORM_ZP_ABS, MODE_ZPX, 0x14, 1, 0x1C, 2}},
     2},
    {0x006D,
     {{MODE_ACC, FORM_ONE, MODE_ACC, 0x08, 0},
      {MODE_ZP, FORM_ZP_ABS, MODE_ZP, 0x04, 3, 0x0C, 4},
      {MODE_ZPX, FORM_ZP_ABS, MODE_ZPX, 0x14, 4, 0x1C, 5}},
     3},
    {0x006E,
     {{MODE_IMM, FORM_ONE, MODE_IMM, 0x00, 0},
      {MODE_ZP, FORM_ZP_ABS, MODE_ZP, 0x04, 1, 0x0C, 2},
      {MODE_ZPX, FORM_ZP_ABS, MODE_ZPX, 0x14, 2, 0x1C, 3}},
     3},
    {0x00B6,
     {{MODE_IMM, FORM_ONE, MODE_IMM, 0x00, 0},
      {MODE_ZP, FORM_ZP_ABS, MODE_ZP, 0x04, 1, 0x0C, 2},
      {MODE_ZPY, FORM_ZP_ABS, MODE_ZPY, 0x14, 2, 0x1C, 3}},
     3},
    {0x0CEC,
     {{MODE_ZP, FORM_ZP_ABS, MODE_ZP, 0x04, 0, 0x0C, 1},
      {MODE_ZPX, FORM_ZP_ABS, MODE_ZPX, 0x14, 1, 0x1C, 2},
      {MODE_ZPY, FORM_ONE, MODE_ABSY, 0x18, 2},
      {MODE_INDX, FORM_ONE, MODE_INDX, 0x00, 3},
      {MODE_INDY, FORM_ONE, MODE_INDY, 0x10, 3}},
     5},
    {0x0CEE,
     {{MODE_IMM, FORM_ONE, MODE_IMM, 0x08, 0},
      {MODE_ZP, FORM_ZP_ABS, MODE_ZP, 0x04, 1, 0x0C, 2},
      {MODE_ZPX, FORM_ZP_ABS, MODE_ZPX, 0x14, 2, 0x1C, 3},
      {MODE_ZPY, FORM_ONE, MODE_ABSY, 0x18, 3},
      {MODE_INDX, FORM_ONE, MODE_INDX, 0x00, 4},
      {MODE_INDY, FORM_ONE, MODE_INDY, 0x10, 4}},
     6},
};

// Both look-ups of every instruction, each one table access: the class by a
// multiplicative hash of its mode mask (different for every class, checked
// below), and the form of the class by the mode that operand_mode_read asks for.
constexpr uint16_t CLASS_SLOTS = 32;
constexpr uint16_t slot_of_mask(uint16_t mode_mask) {
  return static_cast<uint16_t>(static_cast<uint16_t>(mode_mask * 1211u) >> 11);  // 0 to 31
}

// The look-up row of one class, at its slot: the form for each mode that
// operand_mode_read can answer, found with no further search. 128 bytes, so that
// a row's offset is its slot shifted.
struct alignas(128) class_row {
  uint16_t mode_mask;  // a free slot's belongs to another slot, so no mask finds it
  const class_form* any_form;                    // the form of a class that never reads the operand text
  const class_form* form_by_mode[MODE_INDEXES];  // by mode_index; null: an illegal mode
};

struct class_table {
  class_row at[CLASS_SLOTS];
};

constexpr class_table build_class_table() {
  class_table t{};
  for (uint16_t slot = 0; slot < CLASS_SLOTS; ++slot) {
    uint16_t elsewhere = 0;
    while (slot_of_mask(elsewhere) == slot) ++elsewhere;
    t.at[slot].mode_mask = elsewhere;
  }
  for (const insn_class& cls : classes) {
    class_row& row = t.at[slot_of_mask(cls.mode_mask)];
    row.mode_mask = cls.mode_mask;
    for (int f = 0; f < cls.form_count; ++f) {
      if (cls.forms[f].asked == ASKED_ANY)
        row.any_form = &cls.forms[f];
      else
        row.form_by_mode[mode_index(cls.forms[f].asked)] = &cls.forms[f];
    }
  }
  return t;
}

constexpr class_table class_rows = build_class_table();
static_assert(sizeof(class_row) == 128, "a row's offset is its slot times 128");

constexpr bool every_class_has_its_slot() {
  for (const insn_class& cls : classes)
    if (class_rows.at[slot_of_mask(cls.mode_mask)].mode_mask != cls.mode_mask) return false;
  return true;
}
static_assert(every_class_has_its_slot(), "two classes share a slot: choose another multiplier");

// The row of the class with `mode_mask`, or null.
const class_row* find_class(uint16_t mode_mask) {
  const class_row& row = class_rows.at[slot_of_mask(mode_mask)];
  return row.mode_mask == mode_mask ? &row : nullptr;
}

const class_form* find_form(const class_row& row) {
  return row.any_form ? row.any_form : row.form_by_mode[mode_index(operand_mode_read())];
}

void encode(const class_form& form, uint16_t opcode) {
  opcode |= form.bits;
  if (form.kind == FORM_ONE) {
    encode_in_mode(opcode, form.mode);
    add_stmt_cycles(form.cycles);
    return;
  }
  if (encode_zero_page(opcode, form.mode)) {
    add_stmt_cycles(form.cycles);
    return;
  }
  // The value did not fit in zero page; nothing was emitted.
  if (form.kind == FORM_ZP_ONLY) {
    asm_error("illegal addressing mode.");
    return;
  }
  encode_absolute(absolute_opcode(opcode, form.abs_bits), absolute_counterpart(form.mode));
  add_stmt_cycles(form.abs_cycles);
}

// encode_in_mode takes the single-form modes, encode_zero_page the others.
constexpr bool forms_fit_their_encoders() {
  for (const insn_class& cls : classes) {
    for (int f = 0; f < cls.form_count; ++f) {
      const uint16_t m = cls.forms[f].mode;
      const bool zero_page = m == MODE_ZP || m == MODE_ZPX || m == MODE_ZPY;
      if (zero_page != (cls.forms[f].kind != FORM_ONE)) return false;
    }
  }
  return true;
}
static_assert(forms_fit_their_encoders(), "a form's mode does not suit its kind");

}  // namespace

void do_op(uint16_t opcode, uint16_t mode_mask) {
  value_ready = 0;
  const class_row* cls = find_class(mode_mask);
  if (!cls) {
    sys_error("SYSTEM ERROR: Undefined mnemonic class.");
    sys_error("SYSTEM ERROR: No process in DO65 ,do_op()");
    return;
  }
  const class_form* form = find_form(*cls);
  if (!form) {
    asm_error("illegal addressing mode.");
    return;
  }
  encode(*form, opcode);
}

}  // namespace talpo
