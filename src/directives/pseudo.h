// Directive handler: the entry sequence that every directive passes through
// and the table of directive codes to their handlers (data in data.h,
// conditionals in cond.h, options, paging and end in options.h).
#pragma once

#include <cstdint>

#include "cpu6502/mnemonics.h"  // the directive codes, PSEUDO_*

namespace talpo {

// Carries out the directive with the given code for the current statement:
// the conditionals always; any other only while cond_assembling(), after
// defining its label (but for "equ" and "set") at the location counter and
// setting show_address. A code out of range stops the run ("Pseudo error").
void do_pseudo(uint16_t code);

}  // namespace talpo
