// Symbol table: labels, "equ" constants and "set" variables, each with a
// 16-bit value, the line of the definition that entered it and, while a
// cross-reference file exists, the lines that use it in pass 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talpo {

constexpr uint16_t KIND_CONSTANT = 0;  // a label or an "equ" name
constexpr uint16_t KIND_VARIABLE = 1;  // a "set" name

// An entry heads a record of the symbol store: the name's name_len bytes
// follow it, then zero bytes up to the next multiple of 8, at least one
// (symbol_name reads them). So a look-up finds the entry and the name's
// first bytes side by side, and names need no store of their own. No
// default member values: each entry is written whole when added.
struct symbol_entry {
  uint32_t number;    // position in the order of entry
  int32_t def_line;   // the line of the definition that entered the symbol
  uint16_t value;
  uint16_t kind;      // KIND_CONSTANT or KIND_VARIABLE
  uint32_t name_len;
};
static_assert(sizeof(symbol_entry) == 16 && alignof(symbol_entry) <= 8);

// One use of a symbol in pass 2: the symbol's number and the line.
struct xref_entry {
  uint32_t symbol;
  int32_t line;
};

// The records in blocks of 8-byte words that never move, so the pointers
// that find_symbol returns stay valid while the table grows; a full block
// ends with a link to the next one. A record is named by a 32-bit
// reference (its block and its word there), which the hash slots hold.
class symbol_store {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The record named `ref`.
  symbol_entry& at(uint32_t ref) const {
    return *reinterpret_cast<symbol_entry*>(blocks_[ref >> BLOCK_BITS].get() + (ref & BLOCK_MASK));
  }
  // The first entry, and the entry entered after `e`; null where there is none.
  symbol_entry* first() const { return size_ ? reinterpret_cast<symbol_entry*>(blocks_[0].get()) : nullptr; }
  symbol_entry* after(const symbol_entry& e) const;
  // Appends an entry for `name` (number, line, value and kind as given) and
  // returns its reference; throws std::bad_alloc when memory runs out,
  // leaving the store as it was.
  uint32_t add(std::string_view name, int32_t def_line, uint16_t value, uint16_t kind);
  // Empties the store and frees its blocks.
  void clear();

 private:
  static constexpr unsigned BLOCK_BITS = 17;  // words of a block: 1 MB
  static constexpr uint32_t BLOCK_MASK = (uint32_t{1} << BLOCK_BITS) - 1;
  std::vector<std::unique_ptr<uint64_t[]>> blocks_;
  uint64_t* tail_ = nullptr;       // where the next record goes, in the last block
  uint64_t* block_end_ = nullptr;  // the last block's end, less room for a link
  size_t size_ = 0;
};

// Every symbol in the order of entry.
extern symbol_store symbols;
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

// Pass 2 begins: no name is announced from here on (see below).
void symtab_begin_pass_two();

// Pass 2 has ended: no name is looked up or entered from here on (a look-up
// would find at most the entries found last, never the lent slots). The
// slot array, no longer needed, is kept as memory for the sort of the
// reports (symtab_lent_memory) until symtab_reset: its pages are in hand,
// where a buffer of the sort's own would be fresh pages, each a fault.
void symtab_end_lookups();

// The bytes of the slot array once symtab_end_lookups was called (at least
// 16 for each symbol, in an allocation aligned for any scalar), else none.
std::span<std::byte> symtab_lent_memory();

// True during pass 1 while the table's slots are too many for the caches,
// so that nearly every new name waits for its slot to come from memory: a
// name known ahead is then worth announcing (prefetch_symbol_slot). Pass 2
// finds most names without the hash (the entries found or defined last,
// and the one after).
extern bool symbol_slots_beyond_cache;

// Asks the processor to fetch the slots that a look-up of `name` reads
// first, its home slot and the two strides on, without waiting for them
// (a table near half full sends one look-up in four past the second).
// Only a hint: the table is neither read nor changed.
void prefetch_symbol_slot(std::string_view name);

// How many names this run has announced, for the tests.
size_t symtab_prefetch_count();

// Sets how many slots count as too many for the caches, from the next
// growth of the table on, and returns the count it replaces: the tests
// and the fuzz target lower it to run the announcements on small programs.
size_t set_slots_beyond_cache(size_t slots);

// The slots a lookup of every entry of the table reads, added up: about
// 1.4 for each entry however the names were chosen, since the hash is keyed
// anew for each run. For the tests, which check that crafted names do not
// make the cost grow with the square of their number.
size_t symtab_probe_count();

}  // namespace talpo
