#include "expr/symfile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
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
// The order and the sort's keys lie in the memory the symbol table lends
// once its look-ups have ended (room_in_lent_or_own), the copy that the
// radix passes move the keys into in spare_memory.
std::span<const symbol_entry* const> sorted;
size_t sorted_count = 0;

// A buffer of this module's own and its size, kept for the next run; left
// uninitialised (every byte is written before it is read).
struct buffer {
  std::unique_ptr<std::byte[]> bytes;
  size_t size = 0;
  std::byte* at_least(size_t n) {
    if (size < n) {
      bytes = std::make_unique_for_overwrite<std::byte[]>(n);
      size = n;
    }
    return bytes.get();
  }
};
buffer own_memory;    // the keys and the order, where the table lends no memory
buffer spare_memory;  // the radix passes' copy of the keys

// `n` bytes in the symbol table's lent memory when it has them (it always
// has after pass 2), else in own_memory.
std::byte* room_in_lent_or_own(size_t n) {
  const std::span<std::byte> lent = symtab_lent_memory();
  return lent.size() >= n ? lent.data() : own_memory.at_least(n);
}

// The 8 bytes of `sym`'s name from byte `at` (a multiple of 8) on, the first
// one highest and zeros after the name's end: comparing the keys of two
// names at `at` is comparing those bytes of the names, a name that ends
// first being the lower. The record holds zeros after the name, up to a
// whole word.
uint64_t key_at(const symbol_entry& sym, size_t at) {
  if (at != 0 && at >= sym.name_len) return 0;
  return __builtin_bswap64(load_u64(symbol_name(sym).data() + at));
}

struct keyed {
  uint64_t key;
  const symbol_entry* sym;
};

// Least significant byte first, a stable counting pass per key byte; a
// byte that every key shares needs no pass. `spare` has room for as many
// keys; the sorted keys end in `keys`.
void radix_sort_keys(keyed* keys, keyed* spare, size_t n) {
  std::array<std::array<uint32_t, 256>, 8> counts{};
  for (size_t i = 0; i < n; ++i)
    for (int b = 0; b < 8; ++b) ++counts[b][(keys[i].key >> (8 * b)) & 0xFF];
  keyed* from = keys;
  keyed* to = spare;
  for (int b = 0; b < 8; ++b) {
    std::array<uint32_t, 256>& c = counts[b];
    if (std::find(c.begin(), c.end(), static_cast<uint32_t>(n)) != c.end()) continue;
    uint32_t at = 0;
    for (uint32_t& slot_count : c) at += std::exchange(slot_count, at);
    for (size_t i = 0; i < n; ++i) to[c[(from[i].key >> (8 * b)) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) std::copy(from, from + n, keys);
}

// A group this small is sorted by comparing keys: the counts of a radix
// sort would cost more than the comparisons.
constexpr size_t RADIX_GROUP = 256;
// How far ahead of the key being read the name of a later one is fetched.
constexpr size_t FETCH_AHEAD = 8;

// A group of names whose first `at` bytes are equal, still to be ordered.
struct name_group {
  size_t from, to;
  size_t at;
};

// Sorts the group by the 8 bytes at its offset, then each run of equal keys
// by the next 8 bytes, and so on: every byte of a name is read once per
// group it is in, and no two names are ever compared whole. A run whose keys
// end in a zero byte has one name (two names with equal keys that both end
// there would be equal), so only keys that end in a name byte go on.
void sort_groups(keyed* keys, std::vector<name_group>& todo) {
  while (!todo.empty()) {
    const name_group g = todo.back();
    todo.pop_back();
    keyed* const k = keys + g.from;
    const size_t n = g.to - g.from;
    if (g.at != 0) {
      for (size_t i = 0; i < n; ++i) {
        if (i + FETCH_AHEAD < n) __builtin_prefetch(symbol_name(*k[i + FETCH_AHEAD].sym).data() + g.at);
        k[i].key = key_at(*k[i].sym, g.at);
      }
    }
    if (n >= RADIX_GROUP)
      radix_sort_keys(k, reinterpret_cast<keyed*>(spare_memory.at_least(n * sizeof(keyed))), n);
    else
      std::sort(k, k + n, [](const keyed& a, const keyed& b) { return a.key < b.key; });
    for (size_t i = 0; i < n;) {
      size_t j = i + 1;
      while (j < n && k[j].key == k[i].key) ++j;
      if (j - i > 1 && (k[i].key & 0xFF) != 0) todo.push_back(name_group{g.from + i, g.from + j, g.at + 8});
      i = j;
    }
  }
}

// Labels defined in name order, as generated tables often are, with no two
// sharing their first 8 bytes: `sorted` is the order of entry, found in one
// pass that builds no keys. False at the first name whose first 8 bytes are
// not above the one's before it (the keys then take the memory written).
bool sort_when_entered_in_order() {
  const size_t n = symbols.size();
  const symbol_entry** const order = reinterpret_cast<const symbol_entry**>(room_in_lent_or_own(n * sizeof *order));
  size_t i = 0;
  uint64_t before = 0;
  for (const symbol_entry* sym = symbols.first(); sym; sym = symbols.after(*sym)) {
    const uint64_t key = key_at(*sym, 0);
    if (sym->number > 0 && key <= before) return false;
    before = key;
    order[i++] = sym;
  }
  sorted = std::span<const symbol_entry* const>(order, n);
  return true;
}

// The keys are sorted where the order then goes: the i-th entry pointer
// takes the place of half of key i / 2, which has been read by then.
void sort_by_keys() {
  const size_t n = symbols.size();
  std::byte* const room = room_in_lent_or_own(n * sizeof(keyed));
  keyed* const keys = reinterpret_cast<keyed*>(room);
  size_t i = 0;
  for (const symbol_entry* sym = symbols.first(); sym; sym = symbols.after(*sym)) keys[i++] = keyed{key_at(*sym, 0), sym};
  std::vector<name_group> todo{name_group{0, n, 0}};
  sort_groups(keys, todo);
  for (i = 0; i < n; ++i) std::memcpy(room + i * sizeof keys[i].sym, &keys[i].sym, sizeof keys[i].sym);
  sorted = std::span<const symbol_entry* const>(reinterpret_cast<const symbol_entry* const*>(room), n);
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

// Calls `write(name, entry)` for every symbol in ascending name order. The
// only place where the reports walk the table: a loop, so a table of any
// size costs no stack. Name order is not the order of the records in
// memory: each record is fetched a few symbols ahead of its turn.
template <typename F>
void each_symbol_in_order(F write) {
  const std::span<const symbol_entry* const> order = symbols_by_name();
  for (size_t i = 0; i < order.size(); ++i) {
    if (i + FETCH_AHEAD < order.size()) __builtin_prefetch(order[i + FETCH_AHEAD]);
    write(symbol_name(*order[i]), *order[i]);
  }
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
// bytes is copied as the one 8-byte word its record holds it in (the bytes
// past it are overwritten by the newline and the next line).
size_t put_sym_line(char* p, const symbol_entry& sym) {
  const std::string_view name = symbol_name(sym);
  put_hex4(p, sym.value);
  p[4] = ' ';
  if (name.size() <= WORD_SLACK)
    std::memcpy(p + 5, name.data(), WORD_SLACK);
  else
    std::memcpy(p + 5, name.data(), name.size());
  p[5 + name.size()] = '\n';
  return 5 + name.size() + 1;
}

}  // namespace

std::span<const symbol_entry* const> symbols_by_name() {
  if (sorted_count != symbols.size()) {
    if (!sort_when_entered_in_order()) sort_by_keys();
    sorted_count = symbols.size();
  }
  return sorted;
}

std::vector<const symbol_entry*> symbols_by_name_plain() {
  std::vector<const symbol_entry*> order;
  for (const symbol_entry* sym = symbols.first(); sym; sym = symbols.after(*sym)) order.push_back(sym);
  std::sort(order.begin(), order.end(),
            [](const symbol_entry* a, const symbol_entry* b) { return symbol_name(*a) < symbol_name(*b); });
  return order;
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
  sorted = {};
  sorted_count = 0;
}

}  // namespace talpo

