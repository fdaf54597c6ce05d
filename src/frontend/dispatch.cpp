#include "frontend/dispatch.h"

#include "base/diag.h"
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

void dispatch_statement() {
  set_stmt_address(location_counter);
  set_scan_ptr(operand_field);

  // A label alone on its line is defined even inside a skipped block. The
  // key's lowest byte is the first of mnemonic_field, and already in hand.
  const uint64_t key = mnemonic_key;
  const char first = static_cast<char>(key & 0xFF);
  if (first == '\0' || first == ';') {
    if (label_field[0]) def_symbol(label_field, location_counter, KIND_CONSTANT);
    return;
  }

  const mnemonic_entry* entry = find_mnemonic_key(key);
  if (!entry) {
    asm_error("Unrecognized Mnemonic");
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
