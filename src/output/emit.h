// Code emission: the only road of bytes into the object files (S-record,
// Intel HEX, binary image) and into the listing line of the statement.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/state.h"

namespace talpo {

constexpr int OBJ_RECORD_MAX = 16;  // data bytes per object record
constexpr int LIST_BYTES_MAX = 132; // bytes of one statement kept for the listing

// Address of the next byte; wraps from 0xFFFF to 0.
extern uint16_t location_counter;
// Pending bytes of the current object record (pass 2), their count and
// address. Bytes, so that the binary image is written from them directly.
extern uint8_t obj_bytes[OBJ_RECORD_MAX];
extern uint16_t obj_count;
extern uint16_t obj_address;
// Bytes of the current statement for its listing line (pass 2) and their
// count, cleared by end_statement_bytes after every line.
extern uint16_t list_bytes[LIST_BYTES_MAX];
extern uint16_t list_count;
// Execution start address, set by the operand of "end" (0 until then, never
// reset); the Intel HEX end record carries it.
extern uint16_t start_address;

// Moves location_counter to `value` ("org").
void set_location_counter(uint16_t value);

// Advances location_counter by `count` bytes without emitting, wrapping ("rmb").
void advance_location_counter(uint16_t count);

// Sets start_address ("end" with an operand).
void set_start_address(uint16_t value);

// Writes the pending record, if any, and starts a new one at
// location_counter: the bytes that follow may not be consecutive with those
// before ("org", "rmb", "end" with an address, the end of a source file), so
// the memory map's block ends here too. Does nothing in pass 1.
void flush_record();

// Writes the full pending record and starts a new one at location_counter,
// where the bytes go on (emit_byte). Does nothing in pass 1.
void write_record();

// Emits the low 8 bits of `value` at location_counter and advances it; in
// pass 1 it only advances. Pass 2 keeps the byte for the listing line and
// the object record, and writes the record once it is full. Inline in every
// caller, pass-2 part included: every byte of both passes comes here.
[[gnu::always_inline]] inline void emit_byte(uint16_t value) {
  location_counter = static_cast<uint16_t>(location_counter + 1);
  if (pass_number != 2) return;
  if (list_count < LIST_BYTES_MAX) list_bytes[list_count++] = value;
  obj_bytes[obj_count++] = static_cast<uint8_t>(value);  // its low 8 bits
  if (obj_count >= OBJ_RECORD_MAX) write_record();
}

// Writes the S9 and HEX end records; called once after pass 2.
void write_end_records();

// Writes the low 8 bits of `value` as two upper-case hexadecimal digits.
void put_hex_byte(FILE* fp, uint16_t value);

// Writes the low 8 bits of `value` as one byte to the binary image.
void put_bin_byte(uint16_t value);

inline uint16_t lo_byte(uint16_t v) { return v & 0xFF; }
inline uint16_t hi_byte(uint16_t v) { return (v >> 8) & 0xFF; }

// Emits the low byte, then the high byte. When both fit in the record and the
// listing line, they are stored with one check; otherwise byte by byte, so
// that a full record is written exactly where emit_byte would write it.
inline void emit_word(uint16_t value) {
  if (pass_number == 2 && obj_count + 2 < OBJ_RECORD_MAX && list_count + 2 <= LIST_BYTES_MAX) {
    location_counter = static_cast<uint16_t>(location_counter + 2);
    list_bytes[list_count] = lo_byte(value);
    list_bytes[list_count + 1] = hi_byte(value);
    list_count = static_cast<uint16_t>(list_count + 2);
    obj_bytes[obj_count] = lo_byte(value);
    obj_bytes[obj_count + 1] = hi_byte(value);
    obj_count = static_cast<uint16_t>(obj_count + 2);
    return;
  }
  emit_byte(lo_byte(value));
  emit_byte(hi_byte(value));
}

// Emits the low bytes of `first` and `second`, as emit_byte of each would:
// an instruction's opcode and its operand byte, with one check in place of
// one for each byte.
inline void emit_two(uint16_t first, uint16_t second) {
  if (pass_number != 2) {
    location_counter = static_cast<uint16_t>(location_counter + 2);
    return;
  }
  emit_word(static_cast<uint16_t>(lo_byte(first) | lo_byte(second) << 8));
}

// Emits the low byte of `opcode`, then `operand` low byte first, as
// emit_byte of each byte would: an instruction with a 16-bit operand. When
// all three fit in the record and the listing line, they are stored with
// one check; otherwise byte by byte.
inline void emit_three(uint16_t opcode, uint16_t operand) {
  if (pass_number != 2) {
    location_counter = static_cast<uint16_t>(location_counter + 3);
    return;
  }
  if (obj_count + 3 < OBJ_RECORD_MAX && list_count + 3 <= LIST_BYTES_MAX) {
    location_counter = static_cast<uint16_t>(location_counter + 3);
    const uint16_t bytes[3] = {lo_byte(opcode), lo_byte(operand), hi_byte(operand)};
    for (int i = 0; i < 3; ++i) {
      list_bytes[list_count + i] = bytes[i];
      obj_bytes[obj_count + i] = static_cast<uint8_t>(bytes[i]);
    }
    list_count = static_cast<uint16_t>(list_count + 3);
    obj_count = static_cast<uint16_t>(obj_count + 3);
    return;
  }
  emit_byte(lo_byte(opcode));
  emit_word(operand);
}

// Forgets the listing bytes of the statement just listed.
void end_statement_bytes();

// Starts pass 2: no pending record, no listing bytes, location counter 0.
void emit_reset_pass();

// Back to the state of a fresh process.
void emit_reset();

}  // namespace talpo
