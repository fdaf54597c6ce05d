// Conditional assembly: the open "if" levels, whose innermost one decides
// whether a statement is assembled.
#pragma once

#include <cstdint>

namespace talpo {

constexpr int COND_LEVELS = 20;  // level 0 is the source outside every "if"

struct cond_level {
  uint16_t else_seen = 0;     // the level's "else" has been met
  uint16_t active = 0;        // the current branch is assembled
  uint16_t outer_active = 0;  // the enclosing level was assembling at the "if"
};

extern cond_level cond_stack[COND_LEVELS];
// Open levels, 0 when none is open; the level numbered cond_depth is the innermost.
extern int16_t cond_depth;

// True when statements are assembled: no level is open, or the innermost is active.
bool cond_assembling();

// "if" ".cond": opens a level whose first branch is assembled when the
// operand is not 0 (evaluated only inside an assembling level). A 20th level
// stops the run ("if conditionals nested TOO DEEP") before it is written.
void do_if();

// "else" ".else": switches the innermost level to its second branch.
void do_else();

// "endif" ".endc": closes the innermost level.
void do_endif();

// Back to the state of a fresh process.
void cond_reset();

}  // namespace talpo
