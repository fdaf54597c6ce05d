#include "directives/pseudo.h"

#include "base/diag.h"
#include "base/state.h"
#include "directives/cond.h"
#include "directives/data.h"
#include "directives/options.h"
#include "expr/symtab.h"
#include "output/emit.h"
#include "output/listing.h"

namespace talpo {

namespace {

using pseudo_handler = void (*)();

// Indexed by directive code.
constexpr pseudo_handler pseudo_handlers[PSEUDO_COUNT] = {
    do_rmb, do_fcb, do_fdb,  do_fcc,      do_org, do_equ, do_zmb,  do_fill,  do_opt,
    do_ttl, do_page, do_end, do_macro_line, do_if, do_else, do_endif, do_set,
};

bool is_conditional(uint16_t code) { return code == PSEUDO_IF || code == PSEUDO_ELSE || code == PSEUDO_ENDIF; }

// "equ" and "set" give their label a value of their own.
bool labels_location(uint16_t code) { return code != PSEUDO_EQU && code != PSEUDO_SET; }

}  // namespace

void do_pseudo(uint16_t code) {
  // The conditionals run even while skipping, so that nesting is followed.
  if (is_conditional(code)) {
    pseudo_handlers[code]();
    return;
  }
  if (!cond_assembling()) return;
  // The label takes the address from before the directive acts ("org" too).
  if (labels_location(code) && label_field[0]) def_symbol(label_field, location_counter, KIND_CONSTANT);
  set_show_address(1);
  if (code >= PSEUDO_COUNT) fatal_error("Pseudo error");
  pseudo_handlers[code]();
}

}  // namespace talpo
