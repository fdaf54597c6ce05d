// Symbol table: labels, "equ" constants and "set" variables, each with a
// 16-bit value and the lines that define and use it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace talpo {

constexpr uint16_t KIND_CONSTANT = 0;  // a label or an "equ" name
constexpr uint16_t KIND_VARIABLE = 1;  // a "set" name

struct symbol_entry {
  uint16_t value = 0;
  uint16_t kind = KIND_CONSTANT;
  // Cross-reference records: the line of the definition that entered the
  // symbol, then one line per use in pass 2, in order.
  std::vector<int32_t> refs;
};

// Every symbol by name, in ascending byte order of the names (capitals before
// small letters); the walk of this map is the order of the symbol reports.
extern std::map<std::string, symbol_entry, std::less<>> symbol_table;

// Enters, updates or confirms a definition of `name` with `value` and `kind`,
// reporting illegal names, redefinitions and phasing errors.
// Returns 1 when the definition stands, 0 when an error was reported.
int def_symbol(const char* name, uint16_t value, uint16_t kind);

// The entry named `name`, or null; in pass 2 a missing name is reported
// ("symbol Undefined on pass 2").
symbol_entry* find_symbol(std::string_view name);

// Appends a use on `line` to the symbol's cross-reference records.
void add_xref(symbol_entry& sym, int32_t line);

// Empties the table.
void symtab_reset();

}  // namespace talpo
