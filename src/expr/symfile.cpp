#include "expr/symfile.h"

#include <cstdio>
#include <string>

#include "base/state.h"
#include "expr/symtab.h"

namespace talpo {

namespace {

constexpr int FIRST_LINE_REFS = 10;  // numbers on the first line of an entry
constexpr int MORE_LINE_REFS = 11;   // numbers on each continuation line
constexpr const char* CONTINUATION = "\n                      ";  // a newline and 22 blanks

// Calls `write(name, entry)` for every symbol in ascending name order. The
// only place where the reports walk the table: a loop, so a table of any
// depth or size costs no stack.
template <typename F>
void each_symbol_in_order(F write) {
  for (const auto& [name, entry] : symbol_table) write(name, entry);
}

void write_xref_entry(const std::string& name, const symbol_entry& sym) {
  std::fprintf(crf_file, "%-10s %04X *", name.c_str(), sym.value);
  int on_line = 0, per_line = FIRST_LINE_REFS;
  for (const int32_t line : sym.refs) {
    if (on_line == per_line) {
      std::fputs(CONTINUATION, crf_file);
      on_line = 0;
      per_line = MORE_LINE_REFS;
    }
    std::fprintf(crf_file, "%04d ", static_cast<int>(line));
    ++on_line;
  }
  std::fputc('\n', crf_file);
}

}  // namespace

void write_sym() {
  each_symbol_in_order([](const std::string& name, const symbol_entry& sym) {
    std::fprintf(sym_file, "%04X %s\n", sym.value, name.c_str());
  });
}

void write_crf() { each_symbol_in_order(write_xref_entry); }

}  // namespace talpo
