// Symbol table: definitions, redefinitions in both passes, lookups, the
// definition record and the order of the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <span>

#include <string>
#include <vector>

#include "base/diag.h"
#include "base/state.h"
#include "driver/driver.h"
#include "expr/symfile.h"
#include "expr/symtab.h"
#include "unit/fixture.h"

namespace talpo {
namespace {

class Symtab : public talpo_test::clean_state {
 protected:
  // Calls def_symbol on line `line` of the source, whose text is `text`;
  // returns what it printed and stores its result in `result`.
  std::string define(int32_t line, const char* text, const char* name, uint16_t value, uint16_t kind) {
    line_number = line;
    talpo_test::set_line(text);
    return talpo_test::stdout_of([&] { result = def_symbol(name, value, kind); });
  }
  const symbol_entry& entry(const char* name) { return (*lookup_symbol(name)); }

  int result = -1;
};

TEST_F(Symtab, NameMustBeginWithALetterUnderscoreDotOrQuestionMark) {
  for (const char* name : {"1abc", "9", "$x", "+x", "-a", "@x", "#a", "'a", "*", ":x", ""}) {
    SCOPED_TRACE(testing::Message() << "name \"" << name << "\"");
    EXPECT_EQ(define(7, "bad\tnop\n", name, 1, KIND_CONSTANT), "bad\tnop\n7: Illegal Symbol Name\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ((lookup_symbol(name) ? 1u : 0u), 0u);
  }
  EXPECT_EQ(error_count, 11);

  // Only the first character is tested.
  for (const char* name : {"a", "Z", "_", ".", "?", "??0000", "a+b", "x:y", "_9$"}) {
    SCOPED_TRACE(testing::Message() << "name \"" << name << "\"");
    EXPECT_EQ(define(8, "ok\tnop\n", name, 0x1234, KIND_CONSTANT), "");
    EXPECT_EQ(result, 1);
    ASSERT_EQ((lookup_symbol(name) ? 1u : 0u), 1u);
    EXPECT_EQ(entry(name).value, 0x1234);
    EXPECT_EQ(entry(name).kind, KIND_CONSTANT);
    EXPECT_EQ(entry(name).def_line, 8);
  }
  EXPECT_EQ(error_count, 11);
}

TEST_F(Symtab, PassOneSecondConstantDefinitionIsRedefined) {
  // The first definition a constant or a variable, the second a constant.
  for (uint16_t first_kind : {KIND_CONSTANT, KIND_VARIABLE}) {
    SCOPED_TRACE(testing::Message() << "first kind " << first_kind);
    symtab_reset();
    EXPECT_EQ(define(3, "x\tequ 1\n", "x", 1, first_kind), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(define(5, "x\tnop\n", "x", 2, KIND_CONSTANT), "x\tnop\n5: Symbol Redefined\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(entry("x").value, 1);
    EXPECT_EQ(entry("x").kind, first_kind);
    EXPECT_EQ(entry("x").def_line, 3);
  }
  // Even the same value is a redefinition in pass 1.
  EXPECT_EQ(define(6, "x\tnop\n", "x", 1, KIND_CONSTANT), "x\tnop\n6: Symbol Redefined\n");
  EXPECT_EQ(error_count, 3);
}

TEST_F(Symtab, SetOfAConstantIsRefusedInBothPasses) {
  EXPECT_EQ(define(3, "k\tequ 1\n", "k", 1, KIND_CONSTANT), "");
  EXPECT_EQ(define(4, "k\tset 2\n", "k", 2, KIND_VARIABLE),
            "SYMBOL: k -- k\tset 2\n4: attempt to redefine EQU constant\n");
  EXPECT_EQ(result, 0);

  pass_number = 2;
  EXPECT_EQ(define(4, "k\tset 2\n", "k", 2, KIND_VARIABLE),
            "SYMBOL: k -- k\tset 2\n4: attempt to redefine EQU constant\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(entry("k").value, 1);
  EXPECT_EQ(entry("k").kind, KIND_CONSTANT);
  EXPECT_EQ(entry("k").def_line, 3);
  EXPECT_EQ(error_count, 2);
}

TEST_F(Symtab, SetOfAVariableUpdatesItSilentlyInBothPasses) {
  EXPECT_EQ(define(3, "v\tset 1\n", "v", 1, KIND_VARIABLE), "");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(define(40, "v\tset 2\n", "v", 2, KIND_VARIABLE), "");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(entry("v").value, 2);

  pass_number = 2;
  EXPECT_EQ(define(3, "v\tset 1\n", "v", 1, KIND_VARIABLE), "");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(entry("v").value, 1);
  EXPECT_EQ(entry("v").kind, KIND_VARIABLE);
  // One record, for the definition that entered it.
  EXPECT_EQ(entry("v").def_line, 3);
  EXPECT_EQ(error_count, 0);
}

TEST_F(Symtab, PassTwoConfirmsTheValueOrReportsAPhasingError) {
  EXPECT_EQ(define(3, "lab\tnop\n", "lab", 0x0300, KIND_CONSTANT), "");
  EXPECT_EQ(define(4, "var\tset 9\n", "var", 9, KIND_VARIABLE), "");

  pass_number = 2;
  EXPECT_EQ(define(3, "lab\tnop\n", "lab", 0x0300, KIND_CONSTANT), "");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(define(3, "lab\tnop\n", "lab", 0x0302, KIND_CONSTANT), "lab\tnop\n3: Phasing Error\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(entry("lab").value, 0x0300);

  // The entry's kind is not looked at: a constant definition of a variable is
  // compared like any other.
  EXPECT_EQ(define(5, "var\tnop\n", "var", 9, KIND_CONSTANT), "");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(define(5, "var\tnop\n", "var", 8, KIND_CONSTANT), "var\tnop\n5: Phasing Error\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(entry("var").value, 9);
  EXPECT_EQ(entry("var").kind, KIND_VARIABLE);

  EXPECT_EQ(entry("lab").def_line, 3);
  EXPECT_EQ(error_count, 2);
}

TEST_F(Symtab, PassTwoNewNameIsReportedAndThenEntered) {
  pass_number = 2;
  EXPECT_EQ(define(17, "late\tnop\n", "late", 0x0456, KIND_CONSTANT),
            "late -- late\tnop\n17: symbol Undefined on pass 2\n");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(error_count, 1);
  ASSERT_EQ((lookup_symbol("late") ? 1u : 0u), 1u);
  EXPECT_EQ(entry("late").value, 0x0456);
  EXPECT_EQ(entry("late").def_line, 17);

  // From then on it is an ordinary entry.
  EXPECT_EQ(define(17, "late\tnop\n", "late", 0x0456, KIND_CONSTANT), "");
  EXPECT_EQ(result, 1);
}

TEST_F(Symtab, FindSymbolReportsAMissingNameOnlyInPassTwo) {
  define(2, "here\tnop\n", "here", 0x0200, KIND_CONSTANT);
  talpo_test::set_line("\tjmp there\n");
  line_number = 9;
  symbol_entry* found = nullptr;
  EXPECT_EQ(talpo_test::stdout_of([&] { found = find_symbol("there"); }), "");
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(find_symbol("here"), &(*lookup_symbol("here")));
  EXPECT_EQ(find_symbol("here")->value, 0x0200);

  pass_number = 2;
  EXPECT_EQ(talpo_test::stdout_of([&] { found = find_symbol("there"); }),
            "there -- \tjmp there\n9: symbol Undefined on pass 2\n");
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(error_count, 1);
  EXPECT_EQ(talpo_test::stdout_of([&] { found = find_symbol("here"); }), "");
  EXPECT_EQ(found, &(*lookup_symbol("here")));
  // A lookup by itself records no use.
  EXPECT_EQ(found->def_line, 2);
}

TEST_F(Symtab, NamesAreCaseSensitive) {
  EXPECT_EQ(define(1, "Loop\tnop\n", "Loop", 1, KIND_CONSTANT), "");
  EXPECT_EQ(define(2, "loop\tnop\n", "loop", 2, KIND_CONSTANT), "");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(find_symbol("Loop")->value, 1);
  EXPECT_EQ(find_symbol("loop")->value, 2);
  EXPECT_EQ(find_symbol("LOOP"), nullptr);
  EXPECT_EQ(find_symbol("Loo"), nullptr);
  EXPECT_EQ(find_symbol("Loops"), nullptr);
}

// The names found or entered last are found again without a probe of the
// table: only by their exact bytes. Each near name below shares its head
// (first 8 bytes) or its length with a recent name, or is a recent name cut
// short or made longer; none is found, and the table still finds every name.
TEST_F(Symtab, RecentNamesAreFoundOnlyByTheirWholeName) {
  const char* const recent_names[] = {"abcdefgh1", "abcdefgh", "abc", "a", "??0001", "abcdefghijklmnopq"};
  const char* const near_names[] = {"abcdefgh2", "abcdefgh12", "abcdefg", "abcdefgi", "ab", "abd", "b", "A",
                                    "??0002", "??000", "abcdefghijklmnopr", "abcdefghijklmnop", "abcdefghijklmnopqr"};
  uint16_t value = 1;
  for (const char* name : recent_names) ASSERT_EQ(define(1, "\n", name, value++, KIND_CONSTANT), "") << name;
  for (const char* name : recent_names) {
    // Each in turn becomes a recent name, then every near name is asked for.
    ASSERT_NE(lookup_symbol(name), nullptr) << name;
    for (const char* near : near_names) EXPECT_EQ(lookup_symbol(near), nullptr) << name << " then " << near;
    EXPECT_EQ(symbol_name(*lookup_symbol(name)), name);
  }
  value = 1;
  for (const char* name : recent_names) EXPECT_EQ(entry(name).value, value++) << name;

  // A recent name's definition is checked like any other: a constant is
  // redefined in pass 1 and confirmed or out of phase in pass 2.
  ASSERT_NE(lookup_symbol("abc"), nullptr);
  EXPECT_EQ(define(2, "abc\tnop\n", "abc", 3, KIND_CONSTANT), "abc\tnop\n2: Symbol Redefined\n");
  pass_number = 2;
  EXPECT_EQ(define(3, "abc\tnop\n", "abc", 3, KIND_CONSTANT), "");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(define(3, "abc\tnop\n", "abc", 4, KIND_CONSTANT), "abc\tnop\n3: Phasing Error\n");
  EXPECT_EQ(entry("abc").value, 3);

  // An emptied table forgets its recent names too.
  symtab_reset();
  for (const char* name : recent_names) EXPECT_EQ(lookup_symbol(name), nullptr) << name;
}

// Pass 2 tries first the entry after the one it defined last, the order of
// pass 1; definitions in any other order, of names that share that entry's
// head, and of names pass 1 never entered are checked like every other.
TEST_F(Symtab, PassTwoDefinitionsInAnyOrderAreChecked) {
  const char* const names[] = {"a", "abcdefgh1", "b", "abcdefgh12", "c"};
  uint16_t value = 1;
  for (const char* name : names) ASSERT_EQ(define(1, "\n", name, value++, KIND_CONSTANT), "") << name;

  pass_number = 2;
  struct step {
    const char* name;
    uint16_t value;
    const char* printed;
  };
  const step steps[] = {
      {"a", 1, ""},
      // After "a" comes "abcdefgh1": the same head, one byte longer.
      {"abcdefgh", 7, "abcdefgh -- x\tnop\n2: symbol Undefined on pass 2\n"},  // entered now, after "c"
      {"a", 1, ""},
      {"abcdefgh12", 4, ""},  // after "a" comes "abcdefgh1" again: one byte shorter
      {"abcdefgh1", 2, ""},
      {"c", 5, ""},           // after "abcdefgh1" comes "b"
      {"b", 3, ""},
      {"b", 3, ""},           // the same name again
      {"abcdefgh12", 9, "x\tnop\n2: Phasing Error\n"},
      {"c", 5, ""},
      {"abcdefgh", 7, ""},
      {"d", 6, "d -- x\tnop\n2: symbol Undefined on pass 2\n"},
  };
  for (const step& s : steps) EXPECT_EQ(define(2, "x\tnop\n", s.name, s.value, KIND_CONSTANT), s.printed) << s.name;
  EXPECT_EQ(error_count, 3);
  value = 1;
  for (const char* name : names) EXPECT_EQ(entry(name).value, value++) << name;
  EXPECT_EQ(entry("d").value, 6);
  EXPECT_EQ(entry("abcdefgh").value, 7);
}

TEST_F(Symtab, WalkIsInAscendingByteOrderOfTheNames) {
  for (const char* name : {"a", "abc", "_", "a\xC1", "A", "?x", "B", ".x", "ab", "a~", "Z9", "??0000"})
    ASSERT_EQ(define(1, "\n", name, 0, KIND_CONSTANT), "") << name;
  std::vector<std::string> walk;
  for (const symbol_entry* sym : symbols_by_name()) walk.emplace_back(symbol_name(*sym));
  // A proper prefix comes before the longer name; bytes above 127 come last.
  const std::vector<std::string> expected = {".x", "??0000", "?x", "A",   "B",  "Z9",
                                             "_",  "a",      "ab", "abc", "a~", "a\xC1"};
  EXPECT_EQ(walk, expected);
}

// Many names in a scrambled order, some sharing their first 8 bytes or more
// and differing only after them, others shorter: the walk is their sorted list.
TEST_F(Symtab, WalkSortsManyNamesWithSharedLongPrefixes) {
  std::vector<std::string> names;
  uint32_t r = 12345;
  for (int i = 0; i < 3000; ++i) {
    r = r * 1103515245u + 12345u;
    const std::string tail = std::to_string((r >> 8) % 100000);
    switch (i % 4) {
      case 0: names.push_back("counter_" + tail); break;    // the same 8-byte prefix
      case 1: names.push_back("counter_x" + tail); break;
      case 2: names.push_back("L" + tail); break;           // shorter than 8 bytes
      default: names.push_back("c" + tail + "_" + tail); break;
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::string> scrambled = names;
  for (size_t i = scrambled.size(); i > 1; --i) {
    r = r * 1103515245u + 12345u;
    std::swap(scrambled[i - 1], scrambled[(r >> 8) % i]);
  }
  for (const std::string& name : scrambled) ASSERT_EQ(define(1, "\n", name.c_str(), 0, KIND_CONSTANT), "") << name;
  std::vector<std::string> walk;
  for (const symbol_entry* sym : symbols_by_name()) walk.emplace_back(symbol_name(*sym));
  EXPECT_EQ(walk, names);
}

// Names of every length up to 9 that are prefixes of each other or differ
// in their last byte only, entered longest first: the walk is their sorted
// list (each length builds the 8-byte key that orders them in its own way).
TEST_F(Symtab, WalkOrdersNamesOfEveryShortLength) {
  std::vector<std::string> names;
  const std::string word = "abcdefghi";
  for (size_t len = word.size(); len >= 1; --len)
    for (const char last : {'z', 'A', '_', word[len - 1]}) {
      std::string name = word.substr(0, len);
      name.back() = last;
      names.push_back(name);
    }
  for (const std::string& name : names) ASSERT_EQ(define(1, "\n", name.c_str(), 0, KIND_CONSTANT), "") << name;
  std::sort(names.begin(), names.end());
  std::vector<std::string> walk;
  for (const symbol_entry* sym : symbols_by_name()) walk.emplace_back(symbol_name(*sym));
  EXPECT_EQ(walk, names);
}

// Once pass 2 has ended the sort works in the slot array the table lends:
// thousands of names of every length up to 20 over every byte a name can
// hold after its first (every value at every key byte, groups of every
// size around the radix threshold), in the order of the whole-name sort,
// and kept in the lent memory, not in a buffer of the sort's own; names
// entered in order are walked from the lent memory too.
TEST_F(Symtab, WalkAfterTheLookupsEndedLiesInTheLentSlots) {
  uint32_t r = 2027;
  const auto next = [&r](uint32_t below) {
    r = r * 1103515245u + 12345u;
    return (r >> 8) % below;
  };
  std::vector<std::string> names;
  for (int i = 0; i < 6000; ++i) {
    std::string name(1, "Lab_"[next(4)]);
    const size_t len = 1 + next(20);
    // Mostly a few common bytes, so that long runs share prefixes; now and
    // then any byte from 1 to 255.
    while (name.size() < len) name += next(8) == 0 ? static_cast<char>(1 + next(255)) : "0_9Z"[next(4)];
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::string> scrambled = names;
  for (size_t i = scrambled.size(); i > 1; --i) std::swap(scrambled[i - 1], scrambled[next(static_cast<uint32_t>(i))]);
  // In order, and no two sharing their first 8 bytes: the walk needs no sort.
  std::vector<std::string> heads;
  for (const std::string& name : names)
    if (heads.empty() || name.compare(0, 8, heads.back(), 0, 8) != 0) heads.push_back(name.substr(0, 8));
  for (const bool in_order : {false, true}) {
    SCOPED_TRACE(in_order ? "entered in order" : "entered scrambled");
    reset_all_modules();
    const std::vector<std::string>& sorted_names = in_order ? heads : names;
    for (const std::string& name : in_order ? heads : scrambled)
      ASSERT_EQ(define(1, "\n", name.c_str(), 0, KIND_CONSTANT), "") << name;
    symtab_end_lookups();
    const std::span<std::byte> lent = symtab_lent_memory();
    ASSERT_GE(lent.size(), 16 * names.size());
    const std::span<const symbol_entry* const> order = symbols_by_name();
    const auto* const at = reinterpret_cast<const std::byte*>(order.data());
    EXPECT_TRUE(at >= lent.data() && at + order.size_bytes() <= lent.data() + lent.size());
    std::vector<std::string> walk, plain;
    for (const symbol_entry* sym : order) walk.emplace_back(symbol_name(*sym));
    for (const symbol_entry* sym : symbols_by_name_plain()) plain.emplace_back(symbol_name(*sym));
    EXPECT_EQ(walk, sorted_names);
    EXPECT_EQ(plain, sorted_names);
  }
}

// Names entered in order need no moving, except among names that share
// their first 8 bytes.
TEST_F(Symtab, WalkOfNamesEnteredInOrder) {
  const std::vector<std::string> entered = {"a", "b0", "b1", "c_longer_9", "c_longer_10", "c_longer_2", "d"};
  for (const std::string& name : entered) ASSERT_EQ(define(1, "\n", name.c_str(), 0, KIND_CONSTANT), "") << name;
  std::vector<std::string> walk;
  for (const symbol_entry* sym : symbols_by_name()) walk.emplace_back(symbol_name(*sym));
  const std::vector<std::string> expected = {"a", "b0", "b1", "c_longer_10", "c_longer_2", "c_longer_9", "d"};
  EXPECT_EQ(walk, expected);
}

// Thousands of names of every length from 1 to 24, many differing in one
// byte only: each is found with its own value, at the address it had when it
// was entered (the table grew many times since), and no name one byte
// away from a defined one is found.
TEST_F(Symtab, ManyNamesEachFoundNoNearMissFound) {
  std::vector<std::string> names;
  for (size_t len = 1; len <= 24; ++len)
    for (int i = 0; i < 200; ++i) {
      std::string name(len, 'a');
      // Digits in base 20 ("a" to "t"), the last one changing fastest, so
      // that many names differ only in their last byte.
      int n = i;
      for (size_t at = len; at-- > 0 && n > 0; n /= 20) name[at] = static_cast<char>('a' + n % 20);
      if (n == 0) names.push_back(name);
    }
  std::vector<const symbol_entry*> first;
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(def_symbol(names[i].c_str(), static_cast<uint16_t>(i), KIND_CONSTANT), 1) << names[i];
    first.push_back(lookup_symbol(names[i]));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const symbol_entry* sym = lookup_symbol(names[i]);
    ASSERT_NE(sym, nullptr) << names[i];
    EXPECT_EQ(sym, first[i]) << names[i];
    EXPECT_EQ(symbol_name(*sym), names[i]);
    EXPECT_EQ(sym->value, static_cast<uint16_t>(i));
    for (size_t at = 0; at < names[i].size(); ++at) {
      std::string near = names[i];
      near[at] = 'z';  // never used above
      EXPECT_EQ(lookup_symbol(near), nullptr) << near;
    }
    EXPECT_EQ(lookup_symbol(names[i] + "z"), nullptr) << names[i];
  }
  EXPECT_EQ(error_count, 0);
}

}  // namespace
}  // namespace talpo
