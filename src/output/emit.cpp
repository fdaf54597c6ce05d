#include "output/emit.h"

#include "base/state.h"

namespace talpo {

uint16_t location_counter = 0;
uint16_t obj_bytes[OBJ_RECORD_MAX];
uint16_t obj_count = 0;
uint16_t obj_address = 0;
uint16_t list_bytes[LIST_BYTES_MAX];
uint16_t list_count = 0;
uint16_t start_address = 0;

namespace {

// Only streams that exist are written: a switch turned on during pass 2 has no file.
bool writing(uint16_t option, FILE* fp) { return option == 1 && fp; }

void write_s19_record(uint16_t n, uint16_t h, uint16_t l) {
  std::fputs("S1", s19_file);
  unsigned sum = n + 3u + h + l;
  put_hex_byte(s19_file, n + 3);
  put_hex_byte(s19_file, h);
  put_hex_byte(s19_file, l);
  for (int i = 0; i < n; ++i) {
    put_hex_byte(s19_file, obj_bytes[i]);
    sum += obj_bytes[i] & 0xFF;
  }
  put_hex_byte(s19_file, static_cast<uint16_t>(~sum));
  std::fputc('\n', s19_file);
}

void write_hex_record(uint16_t n, uint16_t h, uint16_t l) {
  std::fputc(':', hex_file);
  unsigned sum = n + h + l;
  put_hex_byte(hex_file, n);
  put_hex_byte(hex_file, h);
  put_hex_byte(hex_file, l);
  std::fputs("00", hex_file);
  for (int i = 0; i < n; ++i) {
    put_hex_byte(hex_file, obj_bytes[i]);
    sum += obj_bytes[i] & 0xFF;
  }
  put_hex_byte(hex_file, static_cast<uint16_t>(0u - sum));
  std::fputc('\n', hex_file);
}

}  // namespace

void put_hex_byte(FILE* fp, uint16_t value) {
  static const char digits[] = "0123456789ABCDEF";
  std::fputc(digits[(value >> 4) & 0xF], fp);
  std::fputc(digits[value & 0xF], fp);
}

void put_bin_byte(uint16_t value) { std::fputc(value & 0xFF, bin_file); }

void emit_byte(uint16_t value) {
  if (pass_number == 2) {
    if (list_count < LIST_BYTES_MAX) list_bytes[list_count++] = value;
    obj_bytes[obj_count++] = value;
  }
  location_counter = static_cast<uint16_t>(location_counter + 1);
  if (pass_number == 2 && obj_count >= OBJ_RECORD_MAX) flush_record();
}

void emit_word(uint16_t value) {
  emit_byte(lo_byte(value));
  emit_byte(hi_byte(value));
}

void flush_record() {
  if (pass_number == 1) return;
  if (obj_count > 0) {
    const uint16_t h = hi_byte(obj_address), l = lo_byte(obj_address);
    if (writing(opt_s19, s19_file)) write_s19_record(obj_count, h, l);
    if (writing(opt_hex, hex_file)) write_hex_record(obj_count, h, l);
    if (writing(opt_bin, bin_file))
      for (int i = 0; i < obj_count; ++i) put_bin_byte(obj_bytes[i]);
  }
  obj_address = location_counter;
  obj_count = 0;
}

void write_end_records() {
  if (writing(opt_s19, s19_file)) std::fputs("S9030000FC\n", s19_file);
  if (writing(opt_hex, hex_file)) {
    const uint16_t h = hi_byte(start_address), l = lo_byte(start_address);
    std::fputs(":00", hex_file);
    put_hex_byte(hex_file, h);
    put_hex_byte(hex_file, l);
    std::fputs("01", hex_file);
    put_hex_byte(hex_file, static_cast<uint16_t>(0u - (h + l + 1u)));
    std::fputc('\n', hex_file);
  }
}

void set_location_counter(uint16_t value) { location_counter = value; }

void advance_location_counter(uint16_t count) {
  location_counter = static_cast<uint16_t>(location_counter + count);
}

void set_start_address(uint16_t value) { start_address = value; }

void end_statement_bytes() { list_count = 0; }

void emit_reset_pass() {
  location_counter = 0;
  obj_count = 0;
  list_count = 0;
}

void emit_reset() {
  emit_reset_pass();
  obj_address = 0;
  start_address = 0;
}

}  // namespace talpo
