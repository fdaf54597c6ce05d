#include "directives/cond.h"

#include "base/diag.h"
#include "expr/eval.h"

namespace talpo {

cond_level cond_stack[COND_LEVELS];
int16_t cond_depth = 0;

bool cond_assembling() { return cond_depth == 0 || cond_stack[cond_depth].active != 0; }

void do_if() {
  cond_stack[0].active = cond_stack[0].outer_active = 1;
  const cond_level& outer = cond_stack[cond_depth];
  const bool outer_assembling = outer.active != 0 && outer.outer_active != 0;
  if (cond_depth + 1 >= COND_LEVELS) fatal_error_at_line("if conditionals nested TOO DEEP");
  cond_level& level = cond_stack[++cond_depth];
  level.else_seen = 0;
  if (outer_assembling) {
    level.outer_active = 1;
    eval_expr();
    level.active = expr_value != 0 ? 1 : 0;
  } else {
    // Inside a skipped block the operand is not evaluated and both branches are skipped.
    level.active = level.outer_active = 0;
  }
}

void do_else() {
  if (cond_depth == 0) {
    asm_error("misplaced 'else' conditional");
    return;
  }
  cond_level& level = cond_stack[cond_depth];
  if (level.else_seen) {
    asm_error("missing 'endif' conditional");
    return;
  }
  level.else_seen = 1;
  if (level.outer_active) level.active = level.active ? 0 : 1;
}

void do_endif() {
  if (cond_depth == 0) {
    asm_error("misplaced 'endif' conditional");
    return;
  }
  --cond_depth;  // the closed level's flags are set afresh by the next "if" at this depth
}

void cond_reset() {
  for (cond_level& level : cond_stack) level = cond_level{};
  cond_depth = 0;
}

}  // namespace talpo
