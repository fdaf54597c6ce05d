#include "expr/symfile.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/state.h"
#include "expr/symtab.h"

namespace talpo {

namespace {

constexpr int FIRST_LINE_REFS = 10;  // numbers on the first line of an entry
constexpr int MORE_LINE_REFS = 11;   // numbers on each continuation line
constexpr std::string_view CONTINUATION = "\n                      ";  // a newline and 22 blanks
constexpr size_t NAME_COLUMN = 10;   // names are padded to this width in the cross reference

// The lines are formatted into this buffer and written with one call each
// time it holds FLUSH_SIZE bytes or more, and at the end; it keeps its
// capacity between runs.
std::string out;
constexpr size_t FLUSH_SIZE = 1 << 16;

// Calls `write(name, entry)` for every symbol in ascending name order, the
// names sorted once for both reports. The only place where the reports walk
// the table: a loop, so a table of any size costs no stack.
template <typename F>
void each_symbol_in_order(F write) {
  for (const symbol_entry* sym : symbols_by_name()) write(symbol_name(*sym), *sym);
}

// "%04X"
void put_hex4(uint16_t v) {
  static const char digits[] = "0123456789ABCDEF";
  const char text[4] = {digits[v >> 12], digits[(v >> 8) & 0xF], digits[(v >> 4) & 0xF], digits[v & 0xF]};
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
  put_hex4(sym.value);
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
// is formatted first, and filling 64 KB with zeros cost more than the lines
// of a small program.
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
  static const char digits[] = "0123456789ABCDEF";
  const uint16_t v = sym.value;
  p[0] = digits[v >> 12];
  p[1] = digits[(v >> 8) & 0xF];
  p[2] = digits[(v >> 4) & 0xF];
  p[3] = digits[v & 0xF];
  p[4] = ' ';
  if (name.size() <= WORD_SLACK && sym.name_at + WORD_SLACK <= symbol_names.size())
    std::memcpy(p + 5, name.data(), WORD_SLACK);
  else
    std::memcpy(p + 5, name.data(), name.size());
  p[5 + name.size()] = '\n';
  return 5 + name.size() + 1;
}

}  // namespace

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

}  // namespace talpo
