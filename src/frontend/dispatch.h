// Statement dispatch: sends each split statement to the symbol table, the
// directive handler or the instruction encoder.
#pragma once

#include <cstdint>

#include "base/state.h"
#include "cpu6502/do65.h"
#include "cpu6502/mnemonics.h"
#include "directives/cond.h"
#include "directives/pseudo.h"
#include "expr/eval.h"
#include "expr/symtab.h"
#include "frontend/fields.h"
#include "output/emit.h"

namespace talpo {

// A statement whose mnemonic word names no row: a label alone on its line
// (no word, or a comment in its place) is defined even inside a skipped
// block; any other word is an error.
void dispatch_unknown(uint64_t key);

// Handles the statement that split_fields has just split: sets stmt_address,
// defines a lone label, sends a directive to do_pseudo and an assembled
// instruction (with its label) to do_op; reports an unknown mnemonic.
// Always inlined into the statement loop, which runs it for every line:
// left to the profile-guided build, whether it fits there tips with small
// changes anywhere in the code (3 % of the instructions).
[[gnu::always_inline]] inline void dispatch_statement() {
  set_stmt_address(location_counter);
  set_scan_ptr(operand_field);
  forget_name_end();

  // No name of the table is empty or begins with ";", so the look-up comes
  // first and a lone label or comment is told apart only when it misses.
  const uint64_t key = mnemonic_key;
  const mnemonic_entry* entry = find_mnemonic_key(key);
  if (!entry) {
    dispatch_unknown(key);
    return;
  }
  if (entry->mode_mask == MASK_DIRECTIVE) {
    do_pseudo(entry->opcode);  // the directive handler applies its own gate
    return;
  }
  if (!cond_assembling()) return;

  if (label_field[0]) def_symbol(label_field, location_counter, KIND_CONSTANT);
  if (opt_cycles == 1) set_stmt_cycles(entry->cycles);
  do_op(entry->opcode, entry->mode_mask);
}

}  // namespace talpo
