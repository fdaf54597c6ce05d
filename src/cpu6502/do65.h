// Instruction encoder: assembles one instruction statement.
#pragma once

#include <cstdint>

namespace talpo {

// Encodes the statement's instruction from its row's base opcode and mode
// mask: picks the form for the operand's mode, ORs its bits into the opcode,
// emits it through the operand encoders and adds the form's extra cycles to stmt_cycles.
void do_op(uint16_t opcode, uint16_t mode_mask);

}  // namespace talpo
