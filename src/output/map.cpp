#include "output/map.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "base/diag.h"
#include "base/state.h"

namespace talpo {

namespace {

constexpr uint32_t ADDRESS_SPACE = 0x10000;

// The bytes of one statement within one block, from `address` on (a
// statement that runs past $FFFF has one entry in each of its two blocks).
struct map_span {
  uint16_t address;
  uint16_t file;  // at most 65535 sources
  int32_t line_in_file;
  int32_t line;
};

struct map_block {
  uint32_t start;       // address of the first byte
  uint32_t size;        // 1 to 65536 bytes
  uint64_t offset;      // of the first byte in the binary image
  size_t first_span;    // its statements: spans[first_span, first_span + span_count)
  size_t span_count;
  uint32_t end() const { return start + size - 1; }  // address of the last byte
};

std::vector<map_block> blocks;  // in emission order
std::vector<map_span> spans;    // in emission order
bool block_open = false;
uint64_t image_size = 0;
bool line_open = false;         // a line has begun and not ended
uint16_t line_first = 0;        // the location counter where it began
map_place line_place{};         // where it stands
bool broken_in_line = false;    // it broke the record

void open_block(uint32_t address) {
  blocks.push_back(map_block{address, 0, image_size, spans.size(), 0});
  block_open = true;
}

// The statement that emitted the byte at `address` of block `b`: within a
// block the addresses rise with the statements.
const map_span& span_at(const map_block& b, uint32_t address) {
  const auto first = spans.begin() + static_cast<std::ptrdiff_t>(b.first_span);
  const auto last = first + static_cast<std::ptrdiff_t>(b.span_count);
  const auto after = std::upper_bound(first, last, address,
                                      [](uint32_t a, const map_span& s) { return a < s.address; });
  return *(after - 1);
}

// Two blocks that share the addresses from..to: `later`, emitted after
// `earlier`, wrote its bytes over those of `earlier` there.
struct map_overlap {
  uint32_t from, to;
  const map_block* later;
  const map_block* earlier;
  uint64_t later_offset() const { return later->offset + (from - later->start); }
};

// "$1000-$100E".
std::string range_text(uint32_t from, uint32_t to) {
  char text[16];
  std::snprintf(text, sizeof text, "$%04" PRIX32 "-$%04" PRIX32, from, to);
  return text;
}

// The lines of the map, aligned: a kind of 9 columns, the range, the size in
// up to 5 digits (65536 at most), then for a block its offset in the binary
// image in `offset_digits` hexadecimal digits and its statement; an
// overlap's statements stand in that same column.
//   Data:    $1000-$100E  size    15  offset $0000  prog.asm:4
//   Gap:     $100F-$10FF  size   241
//   Overlap: $1100-$1101  size     2                prog.asm:14 over prog.asm:11
void put_range(FILE* fp, const char* kind, uint32_t from, uint32_t to) {
  std::fprintf(fp, "%-9s%s  size %5" PRIu32, kind, range_text(from, to).c_str(), to - from + 1);
}

void put_place(FILE* fp, const map_span& s) { std::fprintf(fp, "%s:%" PRId32, source_name(s.file), s.line_in_file); }

// Before a block's offset; an overlap line leaves the room of both blank.
const char OFFSET_LABEL[] = "  offset $";

void put_data(FILE* fp, const map_block& b, int offset_digits) {
  put_range(fp, "Data:", b.start, b.end());
  std::fprintf(fp, "%s%0*" PRIX64 "  ", OFFSET_LABEL, offset_digits, b.offset);
  put_place(fp, spans[b.first_span]);
  std::fputc('\n', fp);
}

void put_gap(FILE* fp, uint32_t from, uint32_t to) {
  put_range(fp, "Gap:", from, to);
  std::fputc('\n', fp);
}

void put_overlap(FILE* fp, const map_overlap& o, int offset_digits) {
  put_range(fp, "Overlap:", o.from, o.to);
  std::fprintf(fp, "%*s", static_cast<int>(sizeof OFFSET_LABEL - 1) + offset_digits + 2, "");
  put_place(fp, span_at(*o.later, o.from));
  std::fputs(" over ", fp);
  put_place(fp, span_at(*o.earlier, o.from));
  std::fputc('\n', fp);
}

// Hexadecimal digits of the largest offset, at least 4: the image can be
// longer than 64 KB.
int offset_digits_for(uint64_t largest) {
  int digits = 4;
  while (digits < 16 && (largest >> (4 * digits)) != 0) ++digits;
  return digits;
}

// The warning at the later statement names the earlier one as every console
// message names a line: by its running line number, after its file when
// several files are assembled; in the gnu form as FILE:LINE, as the map does.
void warn_overlap(const map_overlap& o) {
  const map_span& later = span_at(*o.later, o.from);
  const map_span& earlier = span_at(*o.earlier, o.from);
  std::string where;
  if (opt_gnu)
    where = std::string(source_name(earlier.file)) + ":" + std::to_string(earlier.line_in_file);
  else
    where = (file_count > 1 ? std::string(source_name(earlier.file)) + "," : "line ") + std::to_string(earlier.line);
  const std::string msg = "Overlap: " + range_text(o.from, o.to) + " written over the bytes of " + where;
  asm_warning_at(later.file, later.line, later.line_in_file, msg.c_str());
}

// The `count` bytes (at least 1) of one line, the first at `start`.
void map_bytes(uint16_t start, uint32_t count, const map_place& at) {
  uint32_t address = start;
  while (count > 0) {
    if (!block_open || blocks.back().start + blocks.back().size != address) open_block(address);
    map_block& b = blocks.back();
    spans.push_back(map_span{static_cast<uint16_t>(address), static_cast<uint16_t>(at.file), at.line_in_file, at.line});
    ++b.span_count;
    const uint32_t taken = std::min(count, ADDRESS_SPACE - address);
    b.size += taken;
    image_size += taken;
    count -= taken;
    address += taken;
    if (address == ADDRESS_SPACE) {
      block_open = false;
      address = 0;
    }
  }
}

}  // namespace

void map_line_begins(uint16_t location, const map_place& at) {
  line_open = true;
  line_first = location;
  line_place = at;
  broken_in_line = false;
}

void map_line_ends(uint16_t location) {
  if (!line_open) return;
  line_open = false;
  const uint32_t count = static_cast<uint16_t>(location - line_first);
  if (!broken_in_line && count != 0) map_bytes(line_first, count, line_place);
}

void map_break() {
  block_open = false;
  broken_in_line = true;
}

void write_map(const char* image_name) {
  std::fprintf(map_file, "Memory map of %s: %" PRIu64 " byte%s\n", image_name, image_size,
               image_size == 1 ? "" : "s");
  if (blocks.empty()) return;
  std::vector<const map_block*> by_address;
  by_address.reserve(blocks.size());
  for (const map_block& b : blocks) by_address.push_back(&b);
  std::sort(by_address.begin(), by_address.end(), [](const map_block* a, const map_block* b) {
    return a->start != b->start ? a->start < b->start : a->offset < b->offset;
  });
  const int digits = offset_digits_for(blocks.back().offset);

  // Each block meets the one before it in address order that reaches
  // furthest: every address written twice lies in one of the overlaps so
  // found, and there are fewer of them than blocks.
  std::vector<map_overlap> overlaps;
  const map_block* reach = by_address.front();
  put_data(map_file, *reach, digits);
  for (size_t i = 1; i < by_address.size(); ++i) {
    const map_block* b = by_address[i];
    if (b->start > reach->end() + 1) {
      put_gap(map_file, reach->end() + 1, b->start - 1);
    } else if (b->start <= reach->end()) {
      const bool b_later = b->offset > reach->offset;
      const map_overlap o{b->start, std::min(b->end(), reach->end()), b_later ? b : reach, b_later ? reach : b};
      put_overlap(map_file, o, digits);
      overlaps.push_back(o);
    }
    put_data(map_file, *b, digits);
    if (b->end() >= reach->end()) reach = b;
  }

  std::stable_sort(overlaps.begin(), overlaps.end(),
                   [](const map_overlap& a, const map_overlap& b) { return a.later_offset() < b.later_offset(); });
  for (const map_overlap& o : overlaps) warn_overlap(o);
}

void map_reset() {
  blocks.clear();
  spans.clear();
  block_open = false;
  image_size = 0;
  line_open = false;
  line_first = 0;
  line_place = map_place{};
  broken_in_line = false;
}

}  // namespace talpo
