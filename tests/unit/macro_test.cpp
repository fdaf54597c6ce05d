// The macro processor's routines with many cases: the comma lists of
// parameters, locals and arguments, the expansion of one body line, the
// local-label counter and the lookup of a definition by an invocation's word.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/chars.h"
#include "base/state.h"
#include "frontend/reader.h"
#include "macro/defn.h"
#include "macro/expand.h"
#include "macro/lists.h"
#include "macro/names.h"
#include "unit/fixture.h"

namespace talpo {
namespace {

using Macro = talpo_test::clean_state;

std::vector<std::string> slots_of(const char* text) {
  name_slots s;
  s.fill("stale");
  parse_list(s, text);
  std::vector<std::string> used(s.begin(), s.end());
  while (!used.empty() && used.back().empty()) used.pop_back();
  return used;
}

// The same list read as an invocation's arguments, over a stale earlier
// list, must give the same items and mark the given ones.
void expect_same_arguments(const char* text, const std::vector<std::string>& items) {
  arg_slots a;
  parse_list(a, "'stale, longer than any item of the table',x,y,z,u,v,w");
  parse_list(a, text);
  unsigned given = 0;
  for (int i = 0; i < MACRO_SLOTS; ++i) {
    const std::string want = static_cast<size_t>(i) < items.size() ? items[i] : "";
    EXPECT_EQ(a.item(i), want) << "argument " << i;
    if (!want.empty()) given |= 1u << i;
  }
  EXPECT_EQ(a.given, given);
  // An "M" counts only inside the items kept, not in what ends the list.
  bool m = false;
  for (const std::string& item : items) m = m || item.find('M') != std::string::npos;
  EXPECT_EQ(a.holds_m, m);
}

TEST_F(Macro, ParseListFillsSlotsInOrder) {
  struct list_case {
    const char* text;
    std::vector<std::string> slots;
  };
  const list_case cases[] = {
      {"A,B\n", {"A", "B"}},
      {" \t A,B ; comment\n", {"A", "B"}},
      {"", {}},
      {"\n", {}},
      {"; comment\n", {";"}},
      // An empty item keeps its slot; the items after it go on.
      {"A,,C\n", {"A", "", "C"}},
      {",B\n", {"", "B"}},
      // A blank after a comma gives an empty item and ends the list.
      {"A, B\n", {"A"}},
      {"A ,B\n", {"A"}},
      // Quoted items in either quote hold blanks and commas, and are kept whole.
      {"'a b,c',\"d, 'e'\"\n", {"a b,c", "d, 'e'"}},
      {"'a quoted item of 30 chars...'\n", {"a quoted item of 30 chars..."}},
      {"'',x\n", {"", "x"}},
      {"'open to the end\n", {"open to the end\n"}},
      {"'q'x,y\n", {"q"}},
      // Quotes inside an unquoted run are ordinary characters.
      {"a'b,c\n", {"a'b", "c"}},
      // Fourteen characters fit; a longer run keeps 14 and ends the list.
      {"ABCDEFGHIJKLMN,B\n", {"ABCDEFGHIJKLMN", "B"}},
      {"ABCDEFGHIJKLMNO,B\n", {"ABCDEFGHIJKLMN"}},
      // Seven slots at most.
      {"1,2,3,4,5,6,7,8,9\n", {"1", "2", "3", "4", "5", "6", "7"}},
      // Any white space ends an item: here a carriage return and a form feed.
      {"A\r,B\n", {"A"}},
      {"A,\fB\n", {"A"}},
      // Where an "M" is in the list or only behind it.
      {"$9B,M\n", {"$9B", "M"}},
      {"'a M,b'\n", {"a M,b"}},
      {"A M\n", {"A"}},
      {"A,'M\n", {"A", "M\n"}},
      {"ABCDEFGHIJKLNOM\n", {"ABCDEFGHIJKLNO"}},
      {"1,2,3,4,5,6,7,M\n", {"1", "2", "3", "4", "5", "6", "7"}},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "list \"" << c.text << "\"");
    EXPECT_EQ(slots_of(c.text), c.slots);
    expect_same_arguments(c.text, c.slots);
  }
}

// Reads `source` through the line reader in pass 1, in a scratch directory
// (which receives the macro-body file), from a fresh state.
class MacroRun : public talpo_test::clean_state {
 protected:
  void SetUp() override {
    clean_state::SetUp();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  // Every line that `source` delivers.
  std::vector<std::string> lines_of(const std::string& source) {
    reset_all_modules();
    pass_number = 1;
    reader_set_source(source);
    std::vector<std::string> lines;
    while (const delivered_line* line = getline(line_buffer)) lines.emplace_back(line->text);
    EXPECT_TRUE(close_fnfile());
    return lines;
  }

 private:
  talpo_test::scratch_dir dir_;
  std::filesystem::path old_cwd_;
};

// A comma list of `items` (none is empty, holds a comma or begins with a
// blank), as a MACRO line, a LOCAL line or an invocation writes it.
std::string list_of(const name_slots& items) {
  std::string list;
  for (int i = 0; i < MACRO_SLOTS && !items[i].empty(); ++i) list += (i ? "," : "") + items[i];
  return list;
}

// The arguments, each in quotes, so that an empty one keeps its place.
std::string quoted_list_of(const name_slots& items) {
  size_t used = MACRO_SLOTS;
  while (used > 0 && items[used - 1].empty()) --used;
  std::string list;
  for (size_t i = 0; i < used; ++i) list += (i ? ",'" : "'") + items[i] + "'";
  return list;
}

TEST_F(MacroRun, BodyLinesTakeTheirArgumentsAndLabels) {
  struct expand_case {
    name_slots parm, arg, local;
    const char* line;
    const char* expanded;
  };
  const expand_case cases[] = {
      // Every occurrence, inside longer words, strings and comments too.
      {{"P", "Q"}, {"#1", "$200"}, {}, "\tlda P ; P is Q\n", "\tlda #1 ; #1 is $200\n"},
      {{"VAL"}, {"7"}, {}, "xVALy 'VAL'\n", "x7y '7'\n"},
      // A one-letter parameter replaces that letter everywhere, mnemonics included.
      {{"a"}, {"X"}, {}, "\tlda a\n", "\tldX X\n"},
      // The earlier slot wins where both names match.
      {{"AB", "ABC"}, {"1", "2"}, {}, "ABC\n", "1C\n"},
      {{"ABC", "AB"}, {"1", "2"}, {}, "ABC AB\n", "1 2\n"},
      // A missing argument removes its name; the next slot is tried at the new position.
      {{"P", "Q"}, {"", "2"}, {}, "\tldx #P,PQ\n", "\tldx #,2\n"},
      {{"P", "Q"}, {}, {}, "P Q\n", " \n"},
      // What is put in is never looked at again.
      {{"P", "Q"}, {"Q", "P"}, {}, "P+Q\n", "Q+P\n"},
      // Runs of blanks are copied whole, so a name never begins inside them.
      {{"' x'"}, {"Z"}, {}, "a  x\n", "a  x\n"},
      // Local names get labels at first use; the same name keeps its label.
      {{}, {}, {"lp", "done"}, "lp\tbne done\n", "??0001\tbne ??0002\n"},
      // A name that is both a parameter and a local name is the parameter.
      {{"X"}, {"5"}, {"X"}, "X\n", "5\n"},
      // A parameter whose argument is empty disappears before the locals are tried.
      {{"X"}, {""}, {"X"}, "X\n", "\n"},
  };
  for (const expand_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line \"" << c.line << "\"");
    std::string source = "m\tMACRO " + list_of(c.parm) + "\n";
    if (!c.local[0].empty()) source += "\tLOCAL " + list_of(c.local) + "\n";
    source += std::string(c.line) + "\tENDM\n! m " + quoted_list_of(c.arg) + "\n";
    const std::vector<std::string> lines = lines_of(source);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.expanded);
  }
}

// Outside a running body nothing is put in, and a source line is delivered
// as it was read.
TEST_F(MacroRun, SourceLinesAreDeliveredAsRead) {
  const std::vector<std::string> lines = lines_of("m\tMACRO P,Q\nP Q\n\tENDM\nP Q\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "P Q\n");
  EXPECT_EQ(lines[3], "P Q\n");
}

TEST_F(MacroRun, LabelsOfOneActivationStayAndTheNextGetsNewOnes) {
  const std::vector<std::string> lines = lines_of("m\tMACRO\n\tLOCAL L\nL L\nL L\n\tENDM\n! m\n! m\n");
  const std::vector<std::string> want = {"m\tMACRO\n", "\tLOCAL L\n",   "L L\n",          "L L\n",
                                         "\tENDM\n",     "! m\n",        "??0001 ??0001\n", "??0001 ??0001\n",
                                         "! m\n",        "??0002 ??0002\n", "??0002 ??0002\n"};
  EXPECT_EQ(lines, want);
}

TEST_F(Macro, LabelCounterGoesOnWithMoreDigitsAfter9999) {
  init_labelctr();
  EXPECT_EQ(labelctr, "??0000");
  EXPECT_EQ(next_label(), "??0001");
  for (int i = 2; i < 9999; ++i) next_label();
  EXPECT_EQ(next_label(), "??9999");
  EXPECT_EQ(next_label(), "??10000");
  EXPECT_EQ(next_label(), "??10001");
  init_labelctr();
  EXPECT_EQ(next_label(), "??0001");
}

// The counter is counted in place: a carry runs through every "9" it meets,
// and only a carry out of the leading digit widens the number.
TEST_F(Macro, LabelCounterCarriesThroughItsDigits) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"??0009", "??0010"},       {"??0099", "??0100"},     {"??0999", "??1000"},
      {"??10009", "??10010"},     {"??19999", "??20000"},   {"??99999", "??100000"},
      {"??999999", "??1000000"},
  };
  for (const auto& c : cases) {
    init_labelctr();
    const size_t n = std::strlen(c.before);
    std::memcpy(labelctr.text, c.before, n);
    labelctr.len = static_cast<uint8_t>(n);
    EXPECT_EQ(next_label(), c.after) << c.before;
    // The padding behind the label stays NULs, since labels are copied whole.
    EXPECT_EQ(labelctr.text[labelctr.len], '\0') << c.before;
  }
}

// The definition find_defn finds at `text`.
const defn* found_at(const char* text) {
  const char* walked;
  return find_defn(text, walked);
}

// Records a definition opened by `line` in pass 1, without a body file.
void define(const char* line) {
  firstpass = 1;
  std::string text = line;
  talpo_test::scan_text(text.data());
  char endm[] = " ENDM\n";
  talpo_test::scan_text(endm);
}

TEST_F(Macro, FindDefnTakesTheFirstDefinitionThatBeginsTheWord) {
  define("ab MACRO\n");
  define("abc MACRO\n");
  define("abc MACRO\n");
  define("Zed.1_x MACRO\n");
  define("a.very.long.macro.name MACRO\n");
  ASSERT_EQ(ndefn, 5);
  EXPECT_EQ(defntab[3].name, "Zed.1");  // the name ends before the underscore
  struct find_case {
    const char* text;
    int entry;  // -1: none
  };
  const find_case cases[] = {
      {"ab 1,2\n", 0},     {"abc\n", 0},         {"abcdef\n", 0},  {"a\n", -1},
      {"AB\n", -1},        {"Zed.1\n", 3},       {"Zed.\n", -1},   {"Zed.12\n", 3},
      {"a.very.long.macro.name\n", 4},           {"a.very.long.macro.nam\n", -1},
  };
  for (const find_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
    // The invocation's arguments are looked for behind the whole word,
    // from wherever the look-up stopped inside it.
    const char* walked = nullptr;
    const defn* found = find_defn(c.text, walked);
    EXPECT_EQ(found, c.entry < 0 ? nullptr : &defntab[static_cast<size_t>(c.entry)]);
    ASSERT_NE(walked, nullptr);
    EXPECT_GE(walked, c.text);
    EXPECT_EQ(skip_word(walked), skip_word(c.text));
  }
}

// Names that branch deep inside, and a shorter name defined after longer
// ones that it begins: a walk that stops inside the longer names or behind
// them must give the first definition met along the word.
TEST_F(Macro, FindDefnKeepsTheFirstDefinitionAlongTheWord) {
  define("abcd MACRO\n");  // 0
  define("abcx MACRO\n");  // 1: a second child, deep in the name
  define("ab MACRO\n");    // 2: begins both, defined after them
  define("abcy MACRO\n");  // 3: a third child, after the prefix
  define("ab MACRO\n");    // 4: the same name again is never found
  define("q MACRO\n");     // 5: a second first character
  ASSERT_EQ(ndefn, 6);
  struct find_case {
    const char* text;
    int entry;  // -1: none
  };
  const find_case cases[] = {
      {"abcd\n", 0}, {"abcde\n", 0}, {"abcx 1\n", 1}, {"abcy\n", 2}, {"abcyz\n", 2},
      {"abc\n", 2},  {"ab\n", 2},    {"abz\n", 2},    {"a\n", -1},   {"qabcd\n", 5},
      {"b\n", -1},   {"\n", -1},     {"", -1},
  };
  for (const find_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
    const char* walked = nullptr;
    EXPECT_EQ(find_defn(c.text, walked), c.entry < 0 ? nullptr : &defntab[static_cast<size_t>(c.entry)]);
    EXPECT_EQ(skip_word(walked), skip_word(c.text));
  }
}

// Names of 63 characters and more share one length class in the lookup;
// each must still be found only by a word that it begins.
TEST_F(Macro, FindDefnTellsLongNamesApart) {
  const std::string n70(70, 'a'), n64 = std::string(63, 'a') + "b", n65(65, 'a');
  define((n70 + " MACRO\n").c_str());
  define((n64 + " MACRO\n").c_str());
  define((n65 + " MACRO\n").c_str());
  ASSERT_EQ(ndefn, 3);
  // Both n70 and n65 begin this word; n70 was defined first.
  EXPECT_EQ(found_at((n70 + "a\n").c_str()), &defntab[0]);
  EXPECT_EQ(found_at(std::string(69, 'a').c_str()), &defntab[2]);
  EXPECT_EQ(found_at((n64 + "x").c_str()), &defntab[1]);
  EXPECT_EQ(found_at(std::string(64, 'a').c_str()), nullptr);
}

TEST_F(Macro, DefinitionsBeyondFiftyOneStayAtTheirAddresses) {
  define("m0z MACRO\n");
  const defn* first = found_at("m0z");
  for (int i = 1; i < 300; ++i) define(("m" + std::to_string(i) + "z MACRO\n").c_str());
  EXPECT_EQ(ndefn, 300);
  EXPECT_EQ(found_at("m0z"), first);
  ASSERT_NE(found_at("m299z"), nullptr);
  EXPECT_EQ(found_at("m299z")->name, "m299z");
}

TEST_F(Macro, PassTwoOnlyFollowsDefinitions) {
  firstpass = 0;
  char open[] = "m MACRO P\n", endm[] = " ENDM\n";
  talpo_test::scan_text(open);
  EXPECT_EQ(defining, 1);
  talpo_test::scan_text(endm);
  EXPECT_EQ(defining, 0);
  EXPECT_EQ(ndefn, 0);
  EXPECT_TRUE(defntab.empty());
}

}  // namespace
}  // namespace talpo
