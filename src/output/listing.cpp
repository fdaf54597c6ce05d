#include "output/listing.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "base/files.h"
#include "base/hex.h"
#include "base/state.h"
#include "base/text.h"
#include "output/emit.h"

namespace talpo {

uint16_t show_address = 0;
uint16_t no_list = 0;

namespace {

// Code bytes shown on the line itself and on each continuation line.
constexpr int BYTES_PER_LINE = 6;

// Room for the longest listing line with all its continuation lines: the
// columns, the source text and three characters per byte plus the breaks.
constexpr int LISTING_LINE_MAX = 64 + LINE_BUFFER_SIZE + LIST_BYTES_MAX * 3 +
                                 (LIST_BYTES_MAX / BYTES_PER_LINE + 1) * 5;

// The two decimal digits of every value 0 to 99: a line number costs two
// divisions and three copies.
struct decimal_pair_table {
  char of[100][2];
};

constexpr decimal_pair_table build_decimal_pairs() {
  decimal_pair_table t{};
  for (int v = 0; v < 100; ++v) {
    t.of[v][0] = static_cast<char>('0' + v / 10);
    t.of[v][1] = static_cast<char>('0' + v % 10);
  }
  return t;
}

constexpr decimal_pair_table decimal_pairs = build_decimal_pairs();

char* put_blanks(char* p, int n) {
  std::memset(p, ' ', static_cast<size_t>(n));
  return p + n;
}

// The widest column put_decimal pads.
constexpr int MAX_DECIMAL_WIDTH = 8;

// A decimal number right-aligned in `width` characters (at most
// MAX_DECIMAL_WIDTH), padded with `pad` (the "%05d" and "%2d" columns): the
// digits are made by hand, without a general conversion.
char* put_decimal(char* p, int value, int width, char pad) {
  if (value < 0) {
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    const int len = static_cast<int>(r.ptr - digits);
    if (pad == '0') {  // "%05d" of a negative number: sign first
      *p++ = '-';
      for (int i = len; i < width; ++i) *p++ = '0';
      std::memcpy(p, digits + 1, static_cast<size_t>(len - 1));
      return p + len - 1;
    }
    for (int i = len; i < width; ++i) *p++ = pad;
    std::memcpy(p, digits, static_cast<size_t>(len));
    return p + len;
  }
  // The padding goes in as one 8-byte store that the digits then overwrite
  // from the right (a loop here would become a memset call).
  unsigned v = static_cast<unsigned>(value);
  int len = 1;
  for (unsigned rest = v; rest >= 10; rest /= 10) ++len;
  std::memset(p, pad, MAX_DECIMAL_WIDTH);
  char* const end = p + (len > width ? len : width);
  char* d = end;
  do {
    *--d = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

// The line number column, "%05d": every listed line has one, so a number
// of at most five digits (every line number below 100000) is made inline,
// two digits at a time.
[[gnu::always_inline]] inline char* put_line_number(char* p, int value) {
  if (value < 0 || value >= 100000) return put_decimal(p, value, 5, '0');
  const unsigned v = static_cast<unsigned>(value);
  const unsigned low = v % 10000;
  p[0] = static_cast<char>('0' + v / 10000);
  std::memcpy(p + 1, decimal_pairs.of[low / 100], 2);
  std::memcpy(p + 3, decimal_pairs.of[low % 100], 2);
  return p + 5;
}

// Writes `n` bytes to lst_file.
void write_listing(const char* bytes, size_t n) { write_bytes(bytes, n, lst_file); }

}  // namespace

// The line is formatted into one buffer and written with one call: most of
// the time of a listed run went into many small stdio calls per line.
void list_line() {
  if (!lst_file) return;
  char buf[LISTING_LINE_MAX];
  char* p = put_line_number(buf, static_cast<int>(line_number));
  *p++ = ' ';
  if (list_count > 0 || show_address) {
    p = put_hex4(p, stmt_address);
  } else {
    p = put_blanks(p, 4);
  }

  const int first_bytes = list_count < BYTES_PER_LINE ? list_count : BYTES_PER_LINE;
  for (int i = 0; i < first_bytes; ++i) {
    *p++ = ' ';
    p = put_hex2(p, list_bytes[i]);
  }
  // The gap after the bytes: at most BYTE_GAP_MAX blanks, stored as one
  // block of fixed size (the bytes past the gap are written over next).
  constexpr int BYTE_GAP_MAX = BYTES_PER_LINE * 3 + 2;
  std::memset(p, ' ', BYTE_GAP_MAX);
  p += (BYTES_PER_LINE - first_bytes) * 3 + 2;

  if (opt_cycles == 1) {
    if (stmt_cycles != 0) {
      *p++ = '[';
      p = put_decimal(p, stmt_cycles, 2, ' ');
      std::memcpy(p, " ] ", 3);
      p += 3;
    } else {
      p = put_blanks(p, 6);
    }
  }

  p = copy_line_text(line_buffer, LINE_BUFFER_SIZE, p);

  for (int i = BYTES_PER_LINE; i < list_count; ++i) {
    if (i % BYTES_PER_LINE == 0) {
      std::memcpy(p, "\n    ", 5);
      p += 5;
    }
    *p++ = ' ';
    p = put_hex2(p, list_bytes[i]);
  }
  *p++ = '\n';
  write_listing(buf, static_cast<size_t>(p - buf));
}

void set_show_address(uint16_t value) { show_address = value; }

void set_no_list() { no_list = 1; }

void listing_new_line() {
  show_address = 0;
  no_list = 0;
}

void listing_reset() { listing_new_line(); }

}  // namespace talpo
