#include "cpu6502/mnemonics.h"

#include "base/bytes.h"
#include "base/chars.h"

namespace talpo {

constexpr mnemonic_entry mnemonic_table[INSTRUCTION_COUNT + DIRECTIVE_COUNT] = {
    // Instructions, in name order.
    {"adc", 0x0CEE, 0x61, 2}, {"and", 0x0CEE, 0x21, 2}, {"asl", 0x006D, 0x02, 2},
    {"bcc", 0x0200, 0x90, 3}, {"bcs", 0x0200, 0xB0, 3}, {"beq", 0x0200, 0xF0, 3},
    {"bit", 0x0024, 0x20, 3}, {"bmi", 0x0200, 0x30, 3}, {"bne", 0x0200, 0xD0, 3},
    {"bpl", 0x0200, 0x10, 3}, {"brk", 0x0010, 0x00, 0}, {"bvc", 0x0200, 0x50, 3},
    {"bvs", 0x0200, 0x70, 3}, {"clc", 0x0010, 0x18, 2}, {"cld", 0x0010, 0xD8, 2},
    {"cli", 0x0010, 0x58, 2}, {"clv", 0x0010, 0xB8, 2}, {"cmp", 0x0CEE, 0xC1, 2},
    {"cpx", 0x0026, 0xE0, 2}, {"cpy", 0x0026, 0xC0, 2}, {"dec", 0x006C, 0xC2, 5},
    {"dex", 0x0010, 0xCA, 2}, {"dey", 0x0010, 0x88, 2}, {"eor", 0x0CEE, 0x41, 2},
    {"inc", 0x006C, 0xE2, 5}, {"inx", 0x0010, 0xE8, 2}, {"iny", 0x0010, 0xC8, 2},
    {"jmp", 0x1020, 0x4C, 3}, {"jsr", 0x0020, 0x20, 6}, {"lda", 0x0CEE, 0xA1, 2},
    {"ldx", 0x00B6, 0xA2, 2}, {"ldy", 0x006E, 0xA0, 2}, {"lsr", 0x006D, 0x42, 2},
    {"nop", 0x0010, 0xEA, 2}, {"ora", 0x0CEE, 0x01, 2}, {"pha", 0x0010, 0x48, 3},
    {"php", 0x0010, 0x08, 3}, {"pla", 0x0010, 0x68, 4}, {"plp", 0x0010, 0x28, 4},
    {"rol", 0x006D, 0x22, 2}, {"ror", 0x006D, 0x62, 2}, {"rti", 0x0010, 0x40, 6},
    {"rts", 0x0010, 0x60, 6}, {"sbc", 0x0CEE, 0xE1, 2}, {"sec", 0x0010, 0x38, 2},
    {"sed", 0x0010, 0xF8, 2}, {"sei", 0x0010, 0x78, 2}, {"sta", 0x0CEC, 0x81, 3},
    {"stx", 0x0034, 0x82, 3}, {"sty", 0x002C, 0x80, 3}, {"tax", 0x0010, 0xAA, 2},
    {"tay", 0x0010, 0xA8, 2}, {"tsx", 0x0010, 0xBA, 2}, {"txa", 0x0010, 0x8A, 2},
    {"txs", 0x0010, 0x9A, 2}, {"tya", 0x0010, 0x98, 2},
    // Directives, in name order; synonyms share a code.
    {".byte", MASK_DIRECTIVE, PSEUDO_FCB, 0},
    {".cond", MASK_DIRECTIVE, PSEUDO_IF, 0},
    {".ds", MASK_DIRECTIVE, PSEUDO_RMB, 0},
    {".else", MASK_DIRECTIVE, PSEUDO_ELSE, 0},
    {".end", MASK_DIRECTIVE, PSEUDO_END, 0},
    {".endc", MASK_DIRECTIVE, PSEUDO_ENDIF, 0},
    {".word", MASK_DIRECTIVE, PSEUDO_FDB, 0},
    {"bsz", MASK_DIRECTIVE, PSEUDO_ZMB, 0},
    {"dfb", MASK_DIRECTIVE, PSEUDO_FCB, 0},
    {"ds", MASK_DIRECTIVE, PSEUDO_RMB, 0},
    {"dw", MASK_DIRECTIVE, PSEUDO_FDB, 0},
    {"else", MASK_DIRECTIVE, PSEUDO_ELSE, 0},
    {"end", MASK_DIRECTIVE, PSEUDO_END, 0},
    {"endif", MASK_DIRECTIVE, PSEUDO_ENDIF, 0},
    {"endm", MASK_DIRECTIVE, PSEUDO_MACRO, 0},
    {"equ", MASK_DIRECTIVE, PSEUDO_EQU, 0},
    {"fcb", MASK_DIRECTIVE, PSEUDO_FCB, 0},
    {"fcc", MASK_DIRECTIVE, PSEUDO_FCC, 0},
    {"fcs", MASK_DIRECTIVE, PSEUDO_FCC, 0},
    {"fdb", MASK_DIRECTIVE, PSEUDO_FDB, 0},
    {"fill", MASK_DIRECTIVE, PSEUDO_FILL, 0},
    {"if", MASK_DIRECTIVE, PSEUDO_IF, 0},
    {"macro", MASK_DIRECTIVE, PSEUDO_MACRO, 0},
    {"nam", MASK_DIRECTIVE, PSEUDO_TTL, 0},
    {"name", MASK_DIRECTIVE, PSEUDO_TTL, 0},
    {"opt", MASK_DIRECTIVE, PSEUDO_OPT, 0},
    {"org", MASK_DIRECTIVE, PSEUDO_ORG, 0},
    {"pag", MASK_DIRECTIVE, PSEUDO_PAGE, 0},
    {"page", MASK_DIRECTIVE, PSEUDO_PAGE, 0},
    {"rmb", MASK_DIRECTIVE, PSEUDO_RMB, 0},
    {"set", MASK_DIRECTIVE, PSEUDO_SET, 0},
    {"spc", MASK_DIRECTIVE, PSEUDO_TTL, 0},
    {"ttl", MASK_DIRECTIVE, PSEUDO_TTL, 0},
    {"zmb", MASK_DIRECTIVE, PSEUDO_ZMB, 0},
};

namespace {

// A direct table: every name is at most 6 bytes, so it packs into one 64-bit
// key; the key hashes to a slot of a small open-addressed table built at
// compile time, each slot holding its row's key. The multiplier was picked so
// that every name has a slot of its own: a known name costs one multiply and
// one integer comparison. The names are unique, so searching instructions
// before directives needs no rule of its own.
constexpr int NAME_MAX = 6;
constexpr int SLOT_BITS = 9;
constexpr int SLOT_COUNT = 1 << SLOT_BITS;
constexpr int ROW_COUNT = INSTRUCTION_COUNT + DIRECTIVE_COUNT;
constexpr uint64_t HASH_MULTIPLIER = 0x2689E8DF7AB75335ull;

// The key of a free slot: no name packs to it (the top two bytes of every
// name's key are zero), nor does the 0 of an empty or too long name.
constexpr uint64_t FREE_KEY = ~uint64_t{0};

// The bytes of `name` in one integer, or 0 for a name longer than NAME_MAX
// (no row has the key 0: every name has at least one byte).
constexpr uint64_t name_key(const char* name) {
  uint64_t key = 0;
  for (int i = 0; name[i]; ++i) {
    if (i == NAME_MAX) return 0;
    key |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  }
  return key;
}

constexpr unsigned slot_of(uint64_t key) { return static_cast<unsigned>((key * HASH_MULTIPLIER) >> (64 - SLOT_BITS)); }

struct slot_table {
  uint64_t key[SLOT_COUNT];
  uint8_t row[SLOT_COUNT];
  bool all_home;  // every row sits in the slot its key hashes to
};

constexpr slot_table build_slots() {
  slot_table t{};
  for (uint64_t& k : t.key) k = FREE_KEY;
  t.all_home = true;
  for (int i = 0; i < ROW_COUNT; ++i) {
    const uint64_t key = name_key(mnemonic_table[i].name);
    unsigned s = slot_of(key);
    if (t.key[s] != FREE_KEY) t.all_home = false;
    while (t.key[s] != FREE_KEY) s = (s + 1) % SLOT_COUNT;
    t.key[s] = key;
    t.row[s] = static_cast<uint8_t>(i);
  }
  return t;
}

constexpr slot_table slots = build_slots();
static_assert(slots.all_home, "a name shares its slot: pick another HASH_MULTIPLIER");

// The row whose key is exactly `key`, or null.
const mnemonic_entry* find_exact_key(uint64_t key) {
  // An unknown key runs on to a free slot (the table is never full).
  for (unsigned s = slot_of(key);; s = (s + 1) % SLOT_COUNT) {
    if (slots.key[s] == key) return &mnemonic_table[slots.row[s]];
    if (slots.key[s] == FREE_KEY) return nullptr;
  }
}

// The look-up of a key that was not found as written: with capitals folded,
// if it has any.
[[gnu::noinline]] const mnemonic_entry* find_folded_key(uint64_t key) {
  const uint64_t folded = lower_case_word(key);
  return folded == key ? nullptr : find_exact_key(folded);
}

}  // namespace

// Every name of the table is in lower case, so a key found as written is
// its own folding: most statements are found without folding their key.
const mnemonic_entry* find_mnemonic_key(uint64_t key) {
  if (const mnemonic_entry* entry = find_exact_key(key)) return entry;
  return find_folded_key(key);
}

const mnemonic_entry* find_mnemonic(const char* name) { return find_exact_key(name_key(name)); }

}  // namespace talpo
