#include "expr/symtab.h"

#include <cstdio>
#include <new>

#include "base/chars.h"
#include "base/diag.h"
#include "base/state.h"

namespace talpo {

std::map<std::string, symbol_entry, std::less<>> symbol_table;

symbol_entry* find_symbol(std::string_view name) {
  const auto it = symbol_table.find(name);
  if (it != symbol_table.end()) return &it->second;
  if (pass_number == 2) {
    std::printf("%.*s -- ", static_cast<int>(name.size()), name.data());
    asm_error("symbol Undefined on pass 2");
  }
  return nullptr;
}

void add_xref(symbol_entry& sym, int32_t line) {
  try {
    sym.refs.push_back(line);
  } catch (const std::bad_alloc&) {
    asm_error("Symbol table full");
  }
}

// An existing entry: a "set" updates a variable, a constant is confirmed in
// pass 2 and redefined in pass 1.
static int redefine(const char* name, symbol_entry& sym, uint16_t value, uint16_t kind) {
  if (kind == KIND_VARIABLE) {
    if (sym.kind == KIND_VARIABLE) {
      sym.value = value;
      return 1;
    }
    std::printf("SYMBOL: %s -- ", name);
    asm_error("attempt to redefine EQU constant");
    return 0;
  }
  if (pass_number == 2) {
    if (sym.value == value) return 1;
    asm_error("Phasing Error");
    return 0;
  }
  asm_error("Symbol Redefined");
  return 0;
}

int def_symbol(const char* name, uint16_t value, uint16_t kind) {
  if (!is_name_start(static_cast<unsigned char>(name[0])) && name[0] != '?') {
    asm_error("Illegal Symbol Name");
    return 0;
  }
  if (symbol_entry* sym = find_symbol(name)) return redefine(name, *sym, value, kind);
  try {
    symbol_entry sym{value, kind, {line_number}};
    symbol_table.emplace(name, std::move(sym));
  } catch (const std::bad_alloc&) {
    asm_error("Symbol table full");
    return 0;
  }
  return 1;
}

void symtab_reset() { symbol_table.clear(); }

}  // namespace talpo
