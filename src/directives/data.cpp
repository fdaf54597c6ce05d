#include "directives/data.h"

#include <cstdint>

#include "base/chars.h"
#include "base/diag.h"
#include "base/state.h"
#include "expr/eval.h"
#include "expr/symtab.h"
#include "output/emit.h"

namespace talpo {

namespace {

void skip_operand_blanks() { set_scan_ptr(skip_blanks(scan_ptr)); }

// Consumes a comma at scan_ptr; anything else ends a list.
bool take_comma() {
  if (*scan_ptr != ',') return false;
  set_scan_ptr(scan_ptr + 1);
  return true;
}

// Emits the characters from scan_ptr up to `delimiter` and passes over it.
// An operand that ends first draws "Missing Delimiter"; the bytes stay.
bool emit_delimited(char delimiter) {
  const char* p = scan_ptr;
  for (; *p && *p != delimiter; ++p) emit_byte(static_cast<unsigned char>(*p));
  if (!*p) {
    set_scan_ptr(p);
    asm_error("Missing Delimiter");
    return false;
  }
  set_scan_ptr(p + 1);
  return true;
}

// One expression item of "fcb": a value above 255 read as signed is cut to
// its low byte, with a warning unless the expression began with "<".
void emit_byte_item() {
  eval_expr();
  uint16_t value = expr_value;
  if (static_cast<int16_t>(value) > 255) {
    if (!zp_hint) asm_warning("Value truncated");
    value = lo_byte(value);
  }
  emit_byte(value);
}

void emit_run(uint16_t value, uint16_t count) {
  for (uint32_t i = 0; i < count; ++i) emit_byte(value);
}

// "equ" and "set": the label takes the operand's value, which the listing
// shows even when the definition was refused.
void assign_label(uint16_t kind, const char* missing_label) {
  if (!label_field[0]) {
    asm_error(missing_label);
    return;
  }
  eval_expr();  // every operand has a value: a name not yet defined counts 0
  def_symbol(label_field, expr_value, kind);
  set_stmt_address(expr_value);
}

}  // namespace

void do_rmb() {
  eval_expr();
  advance_location_counter(expr_value);
  flush_record();
}

void do_fcb() {
  do {
    skip_operand_blanks();
    if (*scan_ptr == '\'') {
      set_scan_ptr(scan_ptr + 1);
      if (!emit_delimited('\'')) return;
    } else {
      emit_byte_item();
    }
  } while (take_comma());
}

void do_fdb() {
  do {
    skip_operand_blanks();
    eval_expr();
    emit_word(expr_value);
  } while (take_comma());
}

void do_fcc() {
  if (!operand_field[0]) return;
  const char delimiter = *scan_ptr;
  set_scan_ptr(scan_ptr + 1);
  emit_delimited(delimiter);
}

void do_org() {
  eval_expr();
  set_location_counter(expr_value);
  set_stmt_address(expr_value);
  flush_record();
}

void do_equ() { assign_label(KIND_CONSTANT, "EQU requires label"); }

void do_zmb() {
  eval_expr();
  emit_run(0, expr_value);
}

void do_fill() {
  eval_expr();
  const uint16_t value = expr_value;
  if (!take_comma()) {
    asm_error("Bad fill");
    return;
  }
  skip_operand_blanks();
  eval_expr();
  emit_run(value, expr_value);
}

void do_set() { assign_label(KIND_VARIABLE, "SET requires label"); }

}  // namespace talpo
