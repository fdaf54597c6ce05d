// Symbol table: labels, "equ" constants and "set" variables, each with a
// 16-bit value, the line of the definition that entered it and, while a
// cross-reference file exists, the lines that use it in pass 2.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talpo {

constexpr uint16_t KIND_CONSTANT = 0;  // a label or an "equ" name
constexpr uint16_t KIND_VARIABLE = 1;  // a "set" name

// No default member values: the store's blocks are allocated without
// initialising their entries, and each entry is written whole when added.
struct symbol_entry {
  uint64_t head;      // the name's first 8 bytes, the first lowest, zeros after a shorter name
  uint32_t name_at;   // the name: name_len bytes of symbol_names from here
  uint32_t name_len;
  uint32_t number;    // position in `symbols`, the order of entry
  int32_t def_line;   // the line of the definition that entered the symbol
  uint16_t value;
  uint16_t kind;      // KIND_CONSTANT or KIND_VARIABLE
};

// One use of a symbol in pass 2: the symbol's number and the line.
struct xref_entry {
  uint32_t symbol;
  int32_t line;
};

// Entries in fixed-size blocks that never move, so the pointers that
// find_symbol returns stay valid while the table grows; indexing is a shift
// and a mask (the lookups index it on every hit).
class symbol_store {
 public:
  symbol_entry& operator[](size_t i) { return blocks_[i >> BLOCK_BITS][i & BLOCK_MASK]; }
  const symbol_entry& operator[](size_t i) const { return blocks_[i >> BLOCK_BITS][i & BLOCK_MASK]; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Appends `e`; throws std::bad_alloc when memory runs out, leaving the
  // store as it was.
  void push_back(const symbol_entry& e);
  // Empties the store and frees its blocks.
  void clear();

 private:
  static constexpr size_t BLOCK_BITS = 10;
  static constexpr size_t BLOCK_MASK = (size_t{1} << BLOCK_BITS) - 1;
  std::vector<std::unique_ptr<symbol_entry[]>> blocks_;
  size_t size_ = 0;
};

// Every symbol in the order of entry.
extern symbol_store symbols;
// The bytes of every name, one after the other (no separators).
extern std::string symbol_names;
// Pass-2 uses in the order they were met; kept only while crf_file exists,
// since nothing else reads them.
extern std::vector<xref_entry> xref_uses;

// Enters, updates or confirms a definition of `name` with `value` and `kind`,
// reporting illegal names, redefinitions and phasing errors.
// Returns 1 when the definition stands, 0 when an error was reported.
int def_symbol(const char* name, uint16_t value, uint16_t kind);

// The entry named `name`, or null; in pass 2 a missing name is reported
// ("symbol Undefined on pass 2").
symbol_entry* find_symbol(std::string_view name);

// The entry named `name`, or null, without any report.
symbol_entry* lookup_symbol(std::string_view name);

// The name of `sym`.
std::string_view symbol_name(const symbol_entry& sym);

// Records a use on `line` when the cross-reference file exists.
void add_xref(const symbol_entry& sym, int32_t line);

// The recorded pass-2 uses of `sym`, in order (its definition line is
// def_line). Groups all the uses by symbol at the first call after a change.
std::span<const int32_t> xref_uses_of(const symbol_entry& sym);

// Empties the table.
void symtab_reset();

// The slots a lookup of every entry of the table reads, added up: about
// 1.4 for each entry however the names were chosen, since the hash is keyed
// anew for each run. For the tests, which check that crafted names do not
// make the cost grow with the square of their number.
size_t symtab_probe_count();

}  // namespace talpo
