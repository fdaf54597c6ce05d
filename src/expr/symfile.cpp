#include "expr/symfile.h"

#include <cstdio>
#include <string_view>

#include "base/state.h"
#include "expr/symtab.h"

namespace talpo {

namespace {

constexpr int FIRST_LINE_REFS = 10;  // numbers on the first line of an entry
constexpr int MORE_LINE_REFS = 11;   // numbers on each continuation line
constexpr const char* CONTINUATION = "\n                      ";  // a newline and 22 blanks

// Calls `write(name, entry)` for every symbol in ascending name order, the
// names sorted once for both reports. The only place where the reports walk
// the table: a loop, so a table of any size costs no stack.
template <typename F>
void each_symbol_in_order(F write) {
  for (const symbol_entry* sym : symbols_by_name()) write(symbol_name(*sym), *sym);
}

// The numbers of one entry: the line of the definition, then the pass-2 uses.
void write_xref_entry(std::string_view name, const symbol_entry& sym) {
  std::fprintf(crf_file, "%-10.*s %04X *", static_cast<int>(name.size()), name.data(), sym.value);
  int on_line = 0, per_line = FIRST_LINE_REFS;
  const auto put = [&](int32_t line) {
    if (on_line == per_line) {
      std::fputs(CONTINUATION, crf_file);
      on_line = 0;
      per_line = MORE_LINE_REFS;
    }
    std::fprintf(crf_file, "%04d ", static_cast<int>(line));
    ++on_line;
  };
  put(sym.def_line);
  for (const int32_t line : xref_uses_of(sym)) put(line);
  std::fputc('\n', crf_file);
}

}  // namespace

void write_sym() {
  each_symbol_in_order([](std::string_view name, const symbol_entry& sym) {
    std::fprintf(sym_file, "%04X %.*s\n", sym.value, static_cast<int>(name.size()), name.data());
  });
}

void write_crf() { each_symbol_in_order(write_xref_entry); }

}  // namespace talpo
