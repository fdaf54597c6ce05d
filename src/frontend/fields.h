// Statement fields: splits each delivered line into label, mnemonic and
// operand (the buffers live in base/state, this module writes them).
#pragma once

#include <cstdint>
#include <string>

#include "base/line.h"

namespace talpo {

// The mnemonic word of the last split line as one integer: its first
// MNEMONIC_CHARS bytes as written (mnemonic_field holds them folded to lower
// case), the first in the lowest byte, the NUL padding as zero bytes (0 for
// no mnemonic). Written only by split_fields.
extern uint64_t mnemonic_key;

// Splits line_buffer, which holds the line `line` that getline delivered,
// into label_field, mnemonic_field and operand_field, by the rules of
// base/statement.h; takes the fields that `line` foresees where it has them.
// Returns 1 for a statement, 0 for a line that is only listed (comment,
// empty line, macro call or a line of an open macro definition).
uint16_t split_fields(const delivered_line& line);

// The plain twin of split_fields, never used by the assembler: the same
// rule, one byte and one step at a time, where split_fields finds the fields
// through its 32-byte window, word-at-a-time scans and the fields foreseen
// for body lines. The agreement tests and the fuzz target require both to give
// the same fields.
struct plain_fields {
  uint16_t result = 0;  // as split_fields returns it; the fields are empty for 0
  std::string label, mnemonic, operand;
  uint64_t key = 0;     // as mnemonic_key
};

// The fields of the statement `line` (up to its NUL), split while a macro
// definition is open if `in_definition`.
plain_fields split_fields_plain(const char* line, bool in_definition);

}  // namespace talpo
