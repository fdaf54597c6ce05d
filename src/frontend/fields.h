// Statement fields: splits each delivered line into label, mnemonic and
// operand (the buffers live in base/state, this module writes them).
#pragma once

#include <cstdint>

namespace talpo {

// The mnemonic word of the last split line as one integer: its first
// MNEMONIC_CHARS bytes as written (mnemonic_field holds them folded to lower
// case), the first in the lowest byte, the NUL padding as zero bytes (0 for
// no mnemonic). Written only by split_fields.
extern uint64_t mnemonic_key;

// Splits line_buffer into label_field, mnemonic_field and operand_field.
// Returns 1 for a statement, 0 for a line that is only listed (comment,
// empty line, macro call or a line of an open macro definition). First
// reports the errors the macro processor found while the line was read.
uint16_t split_fields();

}  // namespace talpo
