#include "expr/symfile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/hex.h"
#include "base/state.h"
#include "expr/symtab.h"

namespace talpo {

namespace {

// ---- The report order: every symbol in ascending byte order of its name,
// sorted once after the last insertion, for both reports.

// The order, and how many entries of the table it holds: entries are only
// ever appended, so it stays right while that count is the table's size.
std::vector<const symbol_entry*> sorted;
size_t sorted_count = 0;

// The first 8 bytes of a name, the first one highest and zeros after a
// shorter name, so that comparing two prefixes is comparing the names' first
// bytes; only names with equal prefixes need their whole names compared.
uint64_t name_prefix(std::string_view name) { return __builtin_bswap64(pack_low_bytes(name.data(), name.size())); }

struct keyed {
  uint64_t prefix;
  const symbol_entry* sym;
};

// Least significant byte first, a stable counting pass per prefix byte;
// a byte that every key shares needs no pass. Linear in the names, where a
// comparison sort would dominate the writing of a large symbol file.
void sort_by_prefix(std::vector<keyed>& keys) {
  const size_t n = keys.size();
  std::array<std::array<uint32_t, 256>, 8> counts{};
  for (const keyed& k : keys)
    for (int b = 0; b < 8; ++b) ++counts[b][(k.prefix >> (8 * b)) & 0xFF];
  std::vector<keyed> moved(n);
  for (int b = 0; b < 8; ++b) {
    std::array<uint32_t, 256>& c = counts[b];
    if (std::find(c.begin(), c.end(), static_cast<uint32_t>(n)) != c.end()) continue;
    uint32_t at = 0;
    for (uint32_t& slot_count : c) at += std::exchange(slot_count, at);
    for (const keyed& k : keys) moved[c[(k.prefix >> (8 * b)) & 0xFF]++] = k;
    keys.swap(moved);
  }
}

// Names that share their 8-byte prefix are ordered by their whole names.
void sort_equal_prefixes(std::vector<keyed>& keys) {
  for (size_t i = 0; i < keys.size();) {
    size_t j = i + 1;
    while (j < keys.size() && keys[j].prefix == keys[i].prefix) ++j;
    if (j - i > 1)
      std::sort(keys.begin() + static_cast<std::ptrdiff_t>(i), keys.begin() + static_cast<std::ptrdiff_t>(j),
                [](const keyed& a, const keyed& b) { return symbol_name(*a.sym) < symbol_name(*b.sym); });
    i = j;
  }
}

// Labels defined in name order, as generated tables often are, with no two
// sharing a prefix: `sorted` is the order of entry, found in one pass that
// builds no keys. False, with `sorted` unfinished, at the first name whose
// prefix is not above the one before it.
bool sort_when_entered_in_order() {
  sorted.clear();
  sorted.reserve(symbols.size());
  uint64_t before = 0;
  for (size_t i = 0; i < symbols.size(); ++i) {
    const uint64_t prefix = name_prefix(symbol_name(symbols[i]));
    if (i > 0 && prefix <= before) return false;
    before = prefix;
    sorted.push_back(&symbols[i]);
  }
  return true;
}

void sort_by_keys() {
  std::vector<keyed> keys;
  keys.reserve(symbols.size());
  for (size_t i = 0; i < symbols.size(); ++i) keys.push_back(keyed{name_prefix(symbol_name(symbols[i])), &symbols[i]});
  if (!std::is_sorted(keys.begin(), keys.end(), [](const keyed& a, const keyed& b) { return a.prefix < b.prefix; }))
    sort_by_prefix(keys);
  sort_equal_prefixes(keys);
  sorted.clear();
  for (const keyed& k : keys) sorted.push_back(k.sym);
}

// ---- The two reports.

constexpr int FIRST_LINE_REFS = 10;  // numbers on the first line of an entry
constexpr int MORE_LINE_REFS = 11;   // numbers on each continuation line
constexpr std::string_view CONTINUATION = "\n                      ";  // a newline and 22 blanks
constexpr size_t NAME_COLUMN = 10;   // names are padded to this width in the cross reference

// The lines are formatted into this buffer and written with one call each
// time it holds FLUSH_SIZE bytes or more, and at the end; it keeps its
// capacity between runs.
std::string out;
constexpr size_t FLUSH_SIZE = 1 << 16;

// Calls `write(name, entry)` for every symbol in ascending name order. The only place where the reports walk
// the table: a loop, so a table of any size costs no stack.
template <typename F>
void each_symbol_in_order(F write) {
  for (const symbol_entry* sym : symbols_by_name()) write(symbol_name(*sym), *sym);
}

// "%04X"
void append_hex4(uint16_t v) {
  char text[4];
  put_hex4(text, v);
  out.append(text, sizeof text);
}

// "%04d ": at least four digits, zero-padded after any sign, then a blank.
void put_line_number(int32_t line) {
  char digits[16];
  const auto r = std::to_chars(digits, digits + sizeof digits, line);
  std::string_view text(digits, static_cast<size_t>(r.ptr - digits));
  if (line < 0) {
    out += '-';
    text.remove_prefix(1);
  }
  const size_t width = line < 0 ? 3 : 4;
  if (text.size() < width) out.append(width - text.size(), '0');
  out += text;
  out += ' ';
}

void flush_to(FILE* fp) {
  std::fwrite(out.data(), 1, out.size(), fp);
  out.clear();
}

void flush_when_full(FILE* fp) {
  if (out.size() >= FLUSH_SIZE) flush_to(fp);
}

// The numbers of one entry: the line of the definition, then the pass-2 uses.
void write_xref_entry(std::string_view name, const symbol_entry& sym) {
  out += name;
  if (name.size() < NAME_COLUMN) out.append(NAME_COLUMN - name.size(), ' ');
  out += ' ';
  append_hex4(sym.value);
  out += " *";
  int on_line = 0, per_line = FIRST_LINE_REFS;
  const auto put = [&](int32_t line) {
    if (on_line == per_line) {
      out += CONTINUATION;
      on_line = 0;
      per_line = MORE_LINE_REFS;
    }
    put_line_number(line);
    ++on_line;
  };
  put(sym.def_line);
  for (const int32_t line : xref_uses_of(sym)) put(line);
  out += '\n';
  flush_when_full(crf_file);
}

// The symbol file's lines are formatted here through a pointer, with no
// size check per character, and written in pieces of about FLUSH_SIZE bytes;
// it keeps its size between runs. Left uninitialised: every byte written out
// is formatted first.
std::unique_ptr<char[]> sym_lines;
size_t sym_lines_size = 0;

// Makes the buffer at least `size` bytes long; its bytes are not kept.
void reserve_sym_lines(size_t size) {
  if (sym_lines_size >= size) return;
  sym_lines = std::make_unique_for_overwrite<char[]>(size);
  sym_lines_size = size;
}
constexpr size_t WORD_SLACK = 8;  // room for a whole 8-byte word past a line

// Writes "%04X %s\n" for `sym` at `p`, which has room for the line and
// WORD_SLACK more bytes; returns the line's length. A name of at most eight
// bytes that does not end the names is copied as one 8-byte word (the
// bytes past it are overwritten by the newline and the next line).
size_t put_sym_line(char* p, const symbol_entry& sym) {
  const std::string_view name = symbol_name(sym);
  put_hex4(p, sym.value);
  p[4] = ' ';
  if (name.size() <= WORD_SLACK && sym.name_at + WORD_SLACK <= symbol_names.size())
    std::memcpy(p + 5, name.data(), WORD_SLACK);
  else
    std::memcpy(p + 5, name.data(), name.size());
  p[5 + name.size()] = '\n';
  return 5 + name.size() + 1;
}

}  // namespace

const std::vector<const symbol_entry*>& symbols_by_name() {
  if (sorted_count != symbols.size()) {
    if (!sort_when_entered_in_order()) sort_by_keys();
    sorted_count = symbols.size();
  }
  return sorted;
}

void write_sym() {
  reserve_sym_lines(FLUSH_SIZE);
  size_t used = 0;
  each_symbol_in_order([&used](std::string_view name, const symbol_entry& sym) {
    const size_t room = 5 + name.size() + 1 + WORD_SLACK;
    if (used + room > sym_lines_size) {
      std::fwrite(sym_lines.get(), 1, used, sym_file);
      used = 0;
      reserve_sym_lines(room);
    }
    used += put_sym_line(sym_lines.get() + used, sym);
  });
  std::fwrite(sym_lines.get(), 1, used, sym_file);
}

void write_crf() {
  out.clear();
  each_symbol_in_order(write_xref_entry);
  flush_to(crf_file);
}

void symfile_reset() {
  sorted.clear();
  sorted_count = 0;
}

}  // namespace talpo

