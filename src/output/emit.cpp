/*
 * Gathers the bytes of pass 2 into records of up to 16 and writes each as S-record, Intel HEX and
 * raw binary, for those outputs that are switched on and open. The inline emitters fill obj_bytes;
 * write_record formats what is pending and starts the next record at location_counter.
 * write_end_records leaves pending bytes alone, so flush_record must come before it.
 */
#include "output/emit.h"

#include "base/files.h"
#include "base/hex.h"
#include "base/state.h"
#include "output/map.h"

namespace talpo {

uint16_t location_counter = 0;
uint8_t obj_bytes[OBJ_RECORD_MAX];
uint16_t obj_count = 0;
uint16_t obj_address = 0;
uint16_t list_bytes[LIST_BYTES_MAX];
uint16_t list_count = 0;
uint16_t start_address = 0;

namespace {

// Only streams that exist are written: a switch turned on during pass 2 has no file.
bool writing(uint16_t option, FILE* fp) { return option == 1 && fp; }

// Room for the longest record: mark, type, count, address, data, sum, newline.
constexpr int RECORD_TEXT_MAX = 16 + 2 * OBJ_RECORD_MAX;

// Each record is formatted into one buffer and written with one call.
void write_s19_record(uint16_t n, uint16_t h, uint16_t l) {
  char buf[RECORD_TEXT_MAX];
  char* p = buf;
  *p++ = 'S';
  *p++ = '1';
  // The count covers two address bytes and the sum byte besides the data, hence n + 3.
  unsigned sum = n + 3u + h + l;
  p = put_hex2(p, n + 3u);
  p = put_hex2(p, h);
  p = put_hex2(p, l);
  for (int i = 0; i < n; ++i) {
    p = put_hex2(p, obj_bytes[i]);
    sum += obj_bytes[i];
  }
  // One's complement: the byte 01 at 0100 sums to 04+01+00+01 = 06, giving F9.
  p = put_hex2(p, ~sum);
  *p++ = '\n';
  write_bytes(buf, static_cast<size_t>(p - buf), s19_file);
}

void write_hex_record(uint16_t n, uint16_t h, uint16_t l) {
  char buf[RECORD_TEXT_MAX];
  char* p = buf;
  *p++ = ':';
  unsigned sum = n + h + l;
  p = put_hex2(p, n);
  p = put_hex2(p, h);
  p = put_hex2(p, l);
  *p++ = '0';
  *p++ = '0';
  for (int i = 0; i < n; ++i) {
    p = put_hex2(p, obj_bytes[i]);
    sum += obj_bytes[i];
  }
  // Two's complement, so that all bytes add up to 0 modulo 256: the byte 01 at 0100 sums to 03,
  // giving FD. The type 00 adds nothing.
  p = put_hex2(p, 0u - sum);
  *p++ = '\n';
  write_bytes(buf, static_cast<size_t>(p - buf), hex_file);
}

void write_bin_record(uint16_t n) { write_bytes(obj_bytes, n, bin_file); }

}  // namespace

void put_hex_byte(FILE* fp, uint16_t value) {
  char two[2];
  put_hex2(two, value);
  std::fwrite(two, 1, 2, fp);
}

void put_bin_byte(uint16_t value) { std::fputc(value & 0xFF, bin_file); }

void flush_record() {
  write_record();
  if (map_file) map_break();
}

void write_record() {
  if (pass_number == 1) return;
  if (obj_count > 0) {
    const uint16_t h = hi_byte(obj_address), l = lo_byte(obj_address);
    if (writing(opt_s19, s19_file)) write_s19_record(obj_count, h, l);
    if (writing(opt_hex, hex_file)) write_hex_record(obj_count, h, l);
    if (writing(opt_bin, bin_file)) write_bin_record(obj_count);
  }
  // emit_byte advances the counter before it stores, so a full record begun at 0x0100 gives 0x0110
  // here.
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

// Must precede flush_record, which takes the next record's address from the counter; the pending
// record keeps its own in obj_address.
void set_location_counter(uint16_t value) { location_counter = value; }

void advance_location_counter(uint16_t count) {
  location_counter = static_cast<uint16_t>(location_counter + count);
}

void set_start_address(uint16_t value) { start_address = value; }

void end_statement_bytes() { list_count = 0; }

void emit_reset_pass() {
  // obj_address needs no reset here, since write_record returns before changing it in pass 1.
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
