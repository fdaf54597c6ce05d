// Mnemonic table: every instruction and directive name with its class, base
// opcode and cycles, and the names that must not be found.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <set>
#include <string>

#include "cpu6502/mnemonics.h"

namespace talpo {
namespace {

// One expected entry, used for both kinds of name. For a directive, opcode holds the directive
// code, mode_mask is 0x4000 and cycles is 0, so {"org", 0x4000, 4, 0} expects code 4.
struct row {
  const char* name;
  uint16_t mode_mask;
  uint16_t opcode;
  int cycles;
};

// Written out from the instruction set, not copied from the assembler's table.
constexpr row instructions[] = {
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
};

// Directive names and the directive code each selects.
constexpr row directives[] = {
    {".byte", 0x4000, 1, 0},  {".cond", 0x4000, 13, 0}, {".ds", 0x4000, 0, 0},
    {".else", 0x4000, 14, 0}, {".end", 0x4000, 11, 0},  {".endc", 0x4000, 15, 0},
    {".word", 0x4000, 2, 0},  {"bsz", 0x4000, 6, 0},    {"dfb", 0x4000, 1, 0},
    {"ds", 0x4000, 0, 0},     {"dw", 0x4000, 2, 0},     {"else", 0x4000, 14, 0},
    {"end", 0x4000, 11, 0},   {"endif", 0x4000, 15, 0}, {"endm", 0x4000, 12, 0},
    {"equ", 0x4000, 5, 0},    {"fcb", 0x4000, 1, 0},    {"fcc", 0x4000, 3, 0},
    {"fcs", 0x4000, 3, 0},    {"fdb", 0x4000, 2, 0},    {"fill", 0x4000, 7, 0},
    {"if", 0x4000, 13, 0},    {"macro", 0x4000, 12, 0}, {"nam", 0x4000, 9, 0},
    {"name", 0x4000, 9, 0},   {"opt", 0x4000, 8, 0},    {"org", 0x4000, 4, 0},
    {"pag", 0x4000, 10, 0},   {"page", 0x4000, 10, 0},  {"rmb", 0x4000, 0, 0},
    {"set", 0x4000, 16, 0},   {"spc", 0x4000, 9, 0},    {"ttl", 0x4000, 9, 0},
    {"zmb", 0x4000, 6, 0},
};

// ASSERT_NE returns only from the function it stands in, so a missing name ends this call and the
// caller's loop still checks the rows after it.
void expect_row(const row& want) {
  // Adds the name to each failure message below, as all rows fail on the same lines.
  SCOPED_TRACE(want.name);
  const mnemonic_entry* e = find_mnemonic(want.name);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->name, want.name);
  EXPECT_EQ(e->mode_mask, want.mode_mask);
  EXPECT_EQ(e->opcode, want.opcode);
  EXPECT_EQ(e->cycles, want.cycles);
}

// The set drops repeats, so its size is 56 + 34 = 90 only while no name stands twice in a table or
// in both.
std::set<std::string> all_names() {
  std::set<std::string> names;
  for (const row& r : instructions) names.insert(r.name);
  for (const row& r : directives) names.insert(r.name);
  return names;
}

TEST(Mnemonics, EveryInstructionHasItsClassOpcodeAndCycles) {
  // Checked at compile time: a row lost from the list stops the build instead of quietly narrowing
  // the test.
  static_assert(std::size(instructions) == 56);
  for (const row& r : instructions) expect_row(r);
}

TEST(Mnemonics, EveryDirectiveHasItsCode) {
  static_assert(std::size(directives) == 34);
  for (const row& r : directives) expect_row(r);
}

TEST(Mnemonics, SynonymsSelectTheSameRowContents) {
  // Each group is a sorted set and '.' sorts before the letters, so begin() is the dotted spelling
  // where there is one. The directives without a synonym, equ, fill, opt, org and set, are left
  // out.
  const std::set<std::string> groups[] = {
      {".ds", "ds", "rmb"},          {".byte", "dfb", "fcb"}, {".word", "dw", "fdb"},
      {"fcc", "fcs"},                {"bsz", "zmb"},          {"nam", "name", "spc", "ttl"},
      {"pag", "page"},               {".end", "end"},         {"endm", "macro"},
      {".cond", "if"},               {".else", "else"},       {".endc", "endif"},
  };
  for (const auto& group : groups) {
    const mnemonic_entry* first = find_mnemonic(group.begin()->c_str());
    ASSERT_NE(first, nullptr) << *group.begin();
    for (const std::string& name : group) {
      const mnemonic_entry* e = find_mnemonic(name.c_str());
      ASSERT_NE(e, nullptr) << name;
      EXPECT_EQ(e->mode_mask, MASK_DIRECTIVE) << name;
      EXPECT_EQ(e->opcode, first->opcode) << name << " and " << *group.begin();
    }
  }
}

// find_mnemonic compares case exactly; folding capitals is left to find_mnemonic_key, tested
// below.
TEST(Mnemonics, CapitalsAreNotFound) {
  for (const char* name : {"LDA", "Lda", "lDa", "ldA", "NOP", ".BYTE", ".Byte", "EQU", "Macro", "ENDM"})
    EXPECT_EQ(find_mnemonic(name), nullptr) << name;
}

TEST(Mnemonics, PrefixesAndExtensionsOfNamesAreNotFound) {
  const std::set<std::string> names = all_names();
  ASSERT_EQ(names.size(), 90u);
  for (const std::string& name : names) {
    // Starts at the empty prefix and stops short of the whole name: "org" gives "", "o" and "or".
    for (size_t n = 0; n < name.size(); ++n) {
      const std::string prefix = name.substr(0, n);
      // Some prefixes are names themselves and must be skipped: "endif" and "endm" begin with
      // "end", ".endc" with ".end", "name" with "nam".
      if (!names.count(prefix)) {
        EXPECT_EQ(find_mnemonic(prefix.c_str()), nullptr) << '"' << prefix << '"';
      }
    }
    // The space, tab and newline show that the lookup takes the whole string and does not stop at
    // white space after a name.
    for (const char* tail : {"a", "x", "z", "1", ".", " ", "\t", "\n"}) {
      const std::string longer = name + tail;
      if (!names.count(longer)) {
        EXPECT_EQ(find_mnemonic(longer.c_str()), nullptr) << '"' << longer << '"';
      }
    }
  }
}

// "endc" and "cond" are names only with their leading dot, unlike "else" and "end", which have
// both spellings.
TEST(Mnemonics, NamesOutsideTheTableAreNotFound) {
  // Gaps between and around the sorted blocks, and "local", which only the
  // macro processor knows.
  for (const char* name : {"local", "aaa", "bpm", "bra", "cpz", "ld", "ldz", "rom", "stz", "taa",
                           "tyb", "zzz", ".a", ".bytf", "zmc", ".", "db", "dc", "endc", "cond"})
    EXPECT_EQ(find_mnemonic(name), nullptr) << name;
}

// The key as the field splitter builds it: the name's bytes, the first in the
// lowest byte.
uint64_t key_of(const std::string& name) {
  uint64_t key = 0;
  // The byte is widened to 64 bits before the shift because the fifth character moves by 32. "lda"
  // gives 0x6C | 0x64 << 8 | 0x61 << 16 = 0x61646C. A name may have at most 8 characters, since a
  // ninth would be shifted by 64, which is undefined.
  for (size_t i = 0; i < name.size(); ++i) key |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  return key;
}

TEST(Mnemonics, KeyLookupFoldsCapitalsAndFindsNothingElse) {
  // Every spelling of every name finds its row; a near name in any case, the
  // key 0 and a key with capitals outside the letters find none.
  for (const std::string& name : all_names()) {
    std::string upper = name, mixed = name;
    for (size_t i = 0; i < name.size(); ++i) {
      upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
      // Capitals go to the even positions: "macro" becomes "MaCrO", and ".byte" becomes ".bYtE"
      // because toupper leaves the dot alone.
      if (i % 2 == 0) mixed[i] = upper[i];
    }
    const mnemonic_entry* want = find_mnemonic(name.c_str());
    ASSERT_NE(want, nullptr) << name;
    // Compares addresses, so both lookups must return the same entry, not just equal contents.
    EXPECT_EQ(find_mnemonic_key(key_of(name)), want) << name;
    EXPECT_EQ(find_mnemonic_key(key_of(upper)), want) << upper;
    EXPECT_EQ(find_mnemonic_key(key_of(mixed)), want) << mixed;
  }
  // '@' (0x40) and '[' (0x5B) lie just below 'A' and just above 'Z', the two edges of the range to
  // fold.
  for (const char* name : {"LDZ", "Bra", "LOCAL", "ZZZ", ".BYTF", "ld@", "[da", "lda\x80", ";", ";lda"})
    EXPECT_EQ(find_mnemonic_key(key_of(name)), nullptr) << name;
  EXPECT_EQ(find_mnemonic_key(0), nullptr);
}

}  // namespace
}  // namespace talpo
