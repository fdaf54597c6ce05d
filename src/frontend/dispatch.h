// Statement dispatch: sends each split statement to the symbol table, the
// directive handler or the instruction encoder.
#pragma once

#include <cstdint>

namespace talpo {

// location_counter at the start of the statement: the value of "*" and the
// address the listing shows. "org", "equ", "set" and "end" overwrite it.
extern uint16_t stmt_address;

// Cycle count of the current instruction: seeded here from the mnemonic row
// when cycle counts are on, raised by do_op, cleared by end_statement after each line.
extern int16_t stmt_cycles;

// Handles the statement that split_fields has just split.
void dispatch_statement();

// Clears the cycle count of the line just listed.
void end_statement();

// Back to the state of a fresh process.
void dispatch_reset();

}  // namespace talpo
