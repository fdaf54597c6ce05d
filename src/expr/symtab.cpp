#include "expr/symtab.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "base/bytes.h"
#include "base/chars.h"
#include "base/diag.h"
#include "base/state.h"

namespace talpo {

symbol_store symbols;
std::vector<xref_entry> xref_uses;
bool symbol_slots_beyond_cache = false;

namespace {

// A record's words: the entry, then the name and its zero padding.
constexpr size_t ENTRY_WORDS = sizeof(symbol_entry) / 8;
size_t name_words(size_t len) { return len == 0 ? 1 : (len + 7) / 8; }
size_t record_words(size_t len) { return ENTRY_WORDS + name_words(len); }

// The length of a link at the end of a full block: no name is that long.
// Its number is the index of the next block.
constexpr uint32_t LINK_LEN = UINT32_MAX;

}  // namespace

symbol_entry* symbol_store::after(const symbol_entry& e) const {
  uint64_t* next = const_cast<uint64_t*>(reinterpret_cast<const uint64_t*>(&e)) + record_words(e.name_len);
  if (next == tail_) return nullptr;
  auto* entry = reinterpret_cast<symbol_entry*>(next);
  return entry->name_len == LINK_LEN ? reinterpret_cast<symbol_entry*>(blocks_[entry->number].get()) : entry;
}

uint32_t symbol_store::add(std::string_view name, int32_t def_line, uint16_t value, uint16_t kind) {
  const size_t words = record_words(name.size());
  if (!tail_ || tail_ + words > block_end_) {
    // A new block, uninitialised (each record is written whole), with room
    // for a link behind its records; a name too long for a block has a
    // block of its own. Either step may throw; the store is then unchanged.
    const size_t block_words = std::max(size_t{BLOCK_MASK} + 1, words + ENTRY_WORDS);
    auto block = std::make_unique_for_overwrite<uint64_t[]>(block_words);
    uint64_t* const start = block.get();
    blocks_.push_back(std::move(block));
    if (tail_) new (tail_) symbol_entry{static_cast<uint32_t>(blocks_.size() - 1), 0, 0, 0, LINK_LEN};
    tail_ = start;
    block_end_ = start + block_words - ENTRY_WORDS;
  }
  uint64_t* const at = tail_;
  new (at) symbol_entry{static_cast<uint32_t>(size_), def_line, value, kind, static_cast<uint32_t>(name.size())};
  at[words - 1] = 0;  // the padding after the name's last byte
  if (!name.empty()) std::memcpy(at + ENTRY_WORDS, name.data(), name.size());
  tail_ += words;
  ++size_;
  const uint64_t* const block = blocks_.back().get();
  return static_cast<uint32_t>((blocks_.size() - 1) << BLOCK_BITS | static_cast<size_t>(at - block));
}

void symbol_store::clear() {
  blocks_.clear();
  tail_ = block_end_ = nullptr;
  size_ = 0;
}

namespace {

// Open addressing over a power-of-two array, at most half full. A slot holds
// the name's hash and the reference of the symbol's record plus one (0:
// empty). The names of
// a run such as L0120 to L0129 fill neighbouring home slots (see hash_name),
// so runs collide with runs: after the home slot the probes go a stride of
// the hash's high bits further each time, out of the run at once, where
// steps of 1, 2, 3, ... slots from a home slot inside a run would mostly
// stay in it.
struct slot {
  uint32_t hash;
  uint32_t ref_plus_one;
};
std::vector<slot> slots;
// The slot array once the look-ups have ended, lent to the reports' sort.
std::vector<slot> lent_slots;

// The uses grouped by symbol, computed when first asked for and forgotten
// when the table or the uses change.
std::vector<uint32_t> group_start;  // per symbol number, into group_lines; one extra at the end
std::vector<int32_t> group_lines;
bool groups_valid = false;

constexpr size_t FIRST_SLOT_COUNT = 1024;
// A million slots take 8 MB, more than a core's share of the caches.
size_t slots_beyond_cache = size_t{1} << 20;
size_t prefetches = 0;
// Up to this many slots the table grows fourfold, beyond it twofold: a
// small table costs little memory, and each growth moves every entry.
constexpr size_t FOURFOLD_BELOW = 65536;

// Folds, multiplies and folds again: a multiplication carries each bit only
// upwards, the folds bring the high bits down, so that every input bit
// reaches the low bits that index the slots.
uint64_t mix(uint64_t h) {
  h ^= h >> 32;
  h *= 0x9E3779B97F4A7C15u;
  return h ^ (h >> 32);
}

// mix with a second multiplication, for the blocks of a long name. A name's
// second block can be chosen to cancel the state after its first block as
// it would be without the key; with one multiplication, what the key leaves
// of that difference still repeats often enough across names chosen so for
// a chain of slots to grow. Two leave nothing to exploit.
uint64_t mix_block(uint64_t h) {
  h ^= h >> 32;
  h *= 0x9E3779B97F4A7C15u;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  return h ^ (h >> 32);
}

// The first 8 bytes of `name`, the first lowest and zeros after a shorter
// name: with the length, the whole of a name of at most 8 bytes.
[[gnu::always_inline]] inline uint64_t head_of(std::string_view name) {
  return pack_low_bytes(name.data(), name.size());
}

// The key of the hash, new for each run (symtab_reset): names chosen to share
// one hash value, and so one chain of slots, would need the key, which no
// source can know. Nothing the run writes depends on it (the reports are
// in name order).
uint64_t hash_key = 0;

// A key from the kernel's random source; should it have none to give, the
// clock and an address of this run.
uint64_t new_hash_key() {
  uint64_t key;
  if (getrandom(&key, sizeof key, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof key)) return key;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^ static_cast<uint64_t>(now.tv_sec) ^
         reinterpret_cast<uintptr_t>(&key);
}

// A keyed hash of all but the last byte, plus the last byte: names that differ
// only in their last character (loop1, loop2, ...; L0120 to L0129) land in
// neighbouring slots, so a program that uses names near the ones it just
// defined finds them in cache lines it has just read. Other names spread over
// the whole table. A name of at most 8 bytes, most names, is hashed from its
// head (head_of), which the look-up has already read; a longer one eight
// bytes per step.
[[gnu::always_inline]] inline uint32_t hash_name(std::string_view name, uint64_t head) {
  const size_t n = name.size();
  if (n == 0) return 0;
  if (n <= 8) {
    const unsigned last_shift = 8 * static_cast<unsigned>(n - 1);
    const uint64_t before_last = head & ((uint64_t{1} << last_shift) - 1);
    return static_cast<uint32_t>(mix(before_last ^ (n - 1) ^ hash_key)) + static_cast<uint32_t>(head >> last_shift);
  }
  const char* p = name.data();
  size_t rest = n - 1;
  uint64_t h = rest ^ hash_key;
  for (; rest > 8; p += 8, rest -= 8) h = mix_block(h ^ load_u64(p));
  h = mix_block(h ^ pack_low_bytes(p, rest));
  return static_cast<uint32_t>(h) + static_cast<unsigned char>(name.back());
}

// The n >= 8 bytes at `a` and at `b` are equal: eight at a time, the last
// word overlapping the one before it.
bool same_long_bytes(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i + 8 < n; i += 8)
    if (load_u64(a + i) != load_u64(b + i)) return false;
  return load_u64(a + n - 8) == load_u64(b + n - 8);
}

// The bytes of `sym`'s name equal `name`, whose head is `head`: for a name
// of at most 8 bytes, most names, the lengths and the heads decide (the
// record's first name word holds zeros after a shorter name). Inlined, so
// that the probe loop that asks stays free of calls.
[[gnu::always_inline]] inline bool has_name(const symbol_entry& sym, std::string_view name, uint64_t head) {
  if (sym.name_len != name.size()) return false;
  const char* const bytes = reinterpret_cast<const char*>(&sym + 1);
  if (load_u64(bytes) != head) return false;
  return name.size() <= 8 || same_long_bytes(bytes, name.data(), name.size());
}

// The two entries found or entered last, the latest first: a label is
// often the name the line before used, and an operand the label of the line
// before (a loop's label and its branch back), which are then found with no
// hash and no probe. Entries never move nor change their names, so an entry
// found here is the one the table would give. A free place holds
// `no_entry`, whose length no name has, so the test needs no null check.
symbol_entry no_entry{0, 0, 0, 0, UINT32_MAX};
symbol_entry* recent[2] = {&no_entry, &no_entry};

// The recent entry named `name`, whose head is `head`, or null.
[[gnu::always_inline]] inline symbol_entry* recent_named(std::string_view name, uint64_t head) {
  if (has_name(*recent[0], name, head)) return recent[0];
  if (has_name(*recent[1], name, head)) return recent[1];
  return nullptr;
}

// `sym` was just found or entered other than as a recent entry (one found
// again as the latest stays the latest, and the other one is kept).
void note_recent(symbol_entry* sym) {
  if (sym == recent[0]) return;
  recent[1] = recent[0];
  recent[0] = sym;
}

// The entry after the one the last definition found (no_entry after one it
// entered). Pass 2 meets the definitions in the order pass 1 entered their
// names, so a definition is mostly of this entry, which is then confirmed
// with no hash and no probe; any other name is looked up as usual.
symbol_entry* next_defined = &no_entry;

// next_defined when it is named `name`, or null.
[[gnu::always_inline]] inline symbol_entry* defined_next(std::string_view name, uint64_t head) {
  return has_name(*next_defined, name, head) ? next_defined : nullptr;
}

// The distance between the probes after the home slot: odd, so that they
// reach every slot of the power-of-two table, and taken from the hash's
// high bits, which the home slot of a small table does not use.
size_t probe_stride(uint32_t hash) { return (hash >> 16) | 1; }

// The slots after the first one probed for `name`, out of line: most
// lookups end at their first slot, and the probe loop stays off their way.
[[gnu::noinline]] slot& slot_after_first(std::string_view name, uint64_t head, uint32_t hash) {
  const size_t mask = slots.size() - 1;
  const size_t stride = probe_stride(hash);
  for (size_t i = (hash + stride) & mask;; i = (i + stride) & mask) {
    slot& s = slots[i];
    if (s.ref_plus_one == 0 || (s.hash == hash && has_name(symbols.at(s.ref_plus_one - 1), name, head))) return s;
  }
}

// The slot of `name` (not an empty table): the one that holds it, or the
// empty one where it goes.
[[gnu::always_inline]] inline slot& slot_of(std::string_view name, uint64_t head, uint32_t hash) {
  slot& s = slots[hash & (slots.size() - 1)];
  if (s.ref_plus_one == 0 || (s.hash == hash && has_name(symbols.at(s.ref_plus_one - 1), name, head))) return s;
  return slot_after_first(name, head, hash);
}

void grow_slots() {
  std::vector<slot> old = std::move(slots);
  try {
    slots.assign(old.empty() ? FIRST_SLOT_COUNT : old.size() * (old.size() < FOURFOLD_BELOW ? 4 : 2), slot{0, 0});
  } catch (const std::bad_alloc&) {
    slots = std::move(old);
    throw;
  }
  symbol_slots_beyond_cache = pass_number == 1 && slots.size() >= slots_beyond_cache;
  const size_t mask = slots.size() - 1;
  for (const slot& s : old) {
    if (s.ref_plus_one == 0) continue;
    size_t i = s.hash & mask;
    for (const size_t stride = probe_stride(s.hash); slots[i].ref_plus_one != 0;) i = (i + stride) & mask;
    slots[i] = s;
  }
}

// Appends a new entry for `name`, not in the table, whose slot was probed as
// `*where` (null for an empty table), and returns it; throws std::bad_alloc
// when memory runs out, leaving the table as it was (its slots perhaps grown).
symbol_entry& insert(std::string_view name, uint64_t head, uint32_t hash, slot* where, uint16_t value,
                     uint16_t kind) {
  if ((symbols.size() + 1) * 2 > slots.size()) {
    grow_slots();
    where = &slot_of(name, head, hash);  // the slots have moved
  }
  const uint32_t ref = symbols.add(name, line_number, value, kind);
  *where = slot{hash, ref + 1};
  groups_valid = false;
  return symbols.at(ref);
}

// The entry named `name` (whose hash is `hash`), or null; `where` is set to
// its slot, or to the empty slot where it goes (null for an empty table).
symbol_entry* probe(std::string_view name, uint64_t head, uint32_t hash, slot*& where) {
  if (slots.empty()) {
    where = nullptr;
    return nullptr;
  }
  where = &slot_of(name, head, hash);
  return where->ref_plus_one ? &symbols.at(where->ref_plus_one - 1) : nullptr;
}

void report_undefined(std::string_view name) {
  asm_error_naming("", name, "symbol Undefined on pass 2");
}

// An existing entry: a "set" updates a variable, a constant is confirmed in
// pass 2 and redefined in pass 1.
int redefine(const char* name, symbol_entry& sym, uint16_t value, uint16_t kind) {
  if (kind == KIND_VARIABLE) {
    if (sym.kind == KIND_VARIABLE) {
      sym.value = value;
      return 1;
    }
    asm_error_naming("SYMBOL: ", name, "attempt to redefine EQU constant");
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

void group_uses() {
  group_start.assign(symbols.size() + 1, 0);
  for (const xref_entry& x : xref_uses) ++group_start[x.symbol + 1];
  for (size_t i = 1; i < group_start.size(); ++i) group_start[i] += group_start[i - 1];
  group_lines.resize(xref_uses.size());
  std::vector<uint32_t> next(group_start.begin(), group_start.end() - 1);
  for (const xref_entry& x : xref_uses) group_lines[next[x.symbol]++] = x.line;
  groups_valid = true;
}

}  // namespace

std::string_view symbol_name(const symbol_entry& sym) {
  return std::string_view(reinterpret_cast<const char*>(&sym + 1), sym.name_len);
}

symbol_entry* lookup_symbol(std::string_view name) {
  const uint64_t head = head_of(name);
  if (symbol_entry* sym = recent_named(name, head)) return sym;
  // A forward reference is often to the label that pass 1 entered next: in
  // pass 2 it is found with no hash and no probe.
  symbol_entry* sym = defined_next(name, head);
  if (!sym) {
    slot* where;
    sym = probe(name, head, hash_name(name, head), where);
  }
  if (sym) note_recent(sym);
  return sym;
}

symbol_entry* find_symbol(std::string_view name) {
  if (symbol_entry* sym = lookup_symbol(name)) return sym;
  if (pass_number == 2) report_undefined(name);
  return nullptr;
}

void add_xref(const symbol_entry& sym, int32_t line) {
  if (!crf_file) return;
  try {
    xref_uses.push_back(xref_entry{sym.number, line});
    groups_valid = false;
  } catch (const std::bad_alloc&) {
    asm_error("Symbol table full");
  }
}

int def_symbol(const char* name, uint16_t value, uint16_t kind) {
  if (!is_name_start(static_cast<unsigned char>(name[0])) && name[0] != '?') {
    asm_error("Illegal Symbol Name");
    return 0;
  }
  // The entry after the last one defined, a recent entry, or else one hash
  // and one probe: the slot found empty is where the name goes.
  const std::string_view n(name);
  const uint64_t head = head_of(n);
  slot* where = nullptr;
  uint32_t hash = 0;
  symbol_entry* sym = defined_next(n, head);
  if (sym) {
    note_recent(sym);
  } else if (!(sym = recent_named(n, head))) {
    hash = hash_name(n, head);
    sym = probe(n, head, hash, where);
    if (sym) note_recent(sym);
  }
  if (sym) {
    next_defined = symbols.after(*sym);
    if (!next_defined) next_defined = &no_entry;
    return redefine(name, *sym, value, kind);
  }
  if (pass_number == 2) report_undefined(n);
  try {
    note_recent(&insert(n, head, hash, where, value, kind));
  } catch (const std::bad_alloc&) {
    asm_error("Symbol table full");
    return 0;
  }
  next_defined = &no_entry;
  return 1;
}

std::span<const int32_t> xref_uses_of(const symbol_entry& sym) {
  if (!groups_valid) group_uses();
  return std::span<const int32_t>(group_lines).subspan(group_start[sym.number],
                                                       group_start[sym.number + 1] - group_start[sym.number]);
}

void symtab_begin_pass_two() { symbol_slots_beyond_cache = false; }

void symtab_end_lookups() {
  lent_slots = std::move(slots);
  slots = {};
}

std::span<std::byte> symtab_lent_memory() { return std::as_writable_bytes(std::span<slot>(lent_slots)); }

void prefetch_symbol_slot(std::string_view name) {
  if (slots.empty()) return;
  ++prefetches;
  const uint32_t hash = hash_name(name, head_of(name));
  const size_t mask = slots.size() - 1;
  const size_t stride = probe_stride(hash);
  __builtin_prefetch(&slots[hash & mask]);
  __builtin_prefetch(&slots[(hash + stride) & mask]);
  __builtin_prefetch(&slots[(hash + 2 * stride) & mask]);
}

size_t symtab_prefetch_count() { return prefetches; }

size_t set_slots_beyond_cache(size_t count) { return std::exchange(slots_beyond_cache, count); }

size_t symtab_probe_count() {
  size_t probes = 0;
  if (slots.empty()) return 0;
  const size_t mask = slots.size() - 1;
  for (const symbol_entry* sym = symbols.first(); sym; sym = symbols.after(*sym)) {
    const std::string_view name = symbol_name(*sym);
    const uint32_t hash = hash_name(name, head_of(name));
    const size_t stride = probe_stride(hash);
    size_t i = hash & mask;
    for (++probes; &symbols.at(slots[i].ref_plus_one - 1) != sym; ++probes) i = (i + stride) & mask;
  }
  return probes;
}

void symtab_reset() {
  hash_key = new_hash_key();
  recent[0] = recent[1] = &no_entry;
  next_defined = &no_entry;
  symbols.clear();
  xref_uses.clear();
  slots.clear();
  lent_slots = {};
  symbol_slots_beyond_cache = false;
  prefetches = 0;
  group_start.clear();
  group_lines.clear();
  groups_valid = false;
}

}  // namespace talpo
