// Mnemonic table: every instruction and directive name the assembler knows.
#pragma once

#include <cstdint>

namespace talpo {

// One row of the table.
struct mnemonic_entry {
  const char* name;    // lower case
  uint16_t mode_mask;  // instruction: its addressing-mode bits (also its class); directive: MASK_DIRECTIVE
  uint16_t opcode;     // instruction: base opcode; directive: directive code 0 to 16
  int8_t cycles;       // instruction: base cycle count; directive: 0
};

// The mode_mask of every directive row.
constexpr uint16_t MASK_DIRECTIVE = 0x4000;

constexpr int INSTRUCTION_COUNT = 56;
constexpr int DIRECTIVE_COUNT = 34;

// The 56 instruction rows in name order, then the 34 directive rows in name order.
extern const mnemonic_entry mnemonic_table[INSTRUCTION_COUNT + DIRECTIVE_COUNT];

// The row named exactly `name` (case-sensitive), or null. Instructions are
// searched before directives; nothing is allocated or reported.
const mnemonic_entry* find_mnemonic(const char* name);

// find_mnemonic of the name whose bytes `key` holds folded to lower case,
// the first in the lowest byte and zero bytes after the last (the field
// splitter builds it while it copies the word); 0 finds nothing.
const mnemonic_entry* find_mnemonic_key(uint64_t key);

}  // namespace talpo
