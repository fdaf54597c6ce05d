#include "output/listing.h"

#include <cstdio>

#include "base/state.h"
#include "output/emit.h"

namespace talpo {

uint16_t show_address = 0;
uint16_t no_list = 0;

// Code bytes shown on the line itself and on each continuation line.
constexpr int BYTES_PER_LINE = 6;

void list_line() {
  if (!lst_file) return;
  FILE* out = lst_file;
  std::fprintf(out, "%05d ", static_cast<int>(line_number));
  if (list_count > 0 || show_address)
    std::fprintf(out, "%04X", stmt_address);
  else
    std::fputs("    ", out);

  const int first_bytes = list_count < BYTES_PER_LINE ? list_count : BYTES_PER_LINE;
  for (int i = 0; i < first_bytes; ++i) std::fprintf(out, " %02X", list_bytes[i] & 0xFF);
  for (int i = first_bytes; i < BYTES_PER_LINE; ++i) std::fputs("   ", out);
  std::fputs("  ", out);

  if (opt_cycles == 1) {
    if (stmt_cycles != 0)
      std::fprintf(out, "[%2d ] ", stmt_cycles);
    else
      std::fputs("      ", out);
  }

  for (const char* p = line_buffer; *p && *p != '\n'; ++p) std::fputc(*p, out);

  for (int i = BYTES_PER_LINE; i < list_count; ++i) {
    if (i % BYTES_PER_LINE == 0) std::fputs("\n    ", out);
    std::fprintf(out, " %02X", list_bytes[i] & 0xFF);
  }
  std::fputc('\n', out);
}

void set_show_address(uint16_t value) { show_address = value; }

void set_no_list() { no_list = 1; }

void listing_new_line() {
  show_address = 0;
  no_list = 0;
}

void listing_reset() { listing_new_line(); }

}  // namespace talpo
