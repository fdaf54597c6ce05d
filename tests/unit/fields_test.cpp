// Statement fields: the split of a line into label, mnemonic and operand, and
// the character routines the scanners share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/chars.h"
#include "base/state.h"
#include "frontend/fields.h"
#include "unit/fixture.h"

namespace talpo {
namespace {

struct split_case {
  const char* line;
  uint16_t result;
  const char* label;
  const char* mnemonic;
  const char* operand;
};

class Fields : public talpo_test::clean_state {
 protected:
  void check(const split_case& c) {
    SCOPED_TRACE(testing::Message() << "line \"" << c.line << "\"");
    talpo_test::set_line(c.line);
    EXPECT_EQ(split_fields(talpo_test::line_in_buffer(in_definition_)), c.result);
    if (c.result == 1) {
      EXPECT_STREQ(label_field, c.label);
      EXPECT_STREQ(mnemonic_field, c.mnemonic);
      EXPECT_STREQ(operand_field, c.operand);
    }
  }

  // check(c), then the same line with a label in front where it begins with
  // a blank: a labelled line is split by other code than an unlabelled one.
  void check_with_label(const split_case& c) {
    check(c);
    if (c.result != 1 || (c.line[0] != ' ' && c.line[0] != '\t')) return;
    const std::string line = std::string("Lab") + c.line;
    check({line.c_str(), 1, c.label[0] ? c.label : "Lab", c.mnemonic, c.operand});
  }

  bool in_definition_ = false;  // the lines are those of an open macro definition
};

TEST_F(Fields, StatementsSplitIntoThreeFields) {
  const split_case cases[] = {
      // The copy stops at the blank that begins " ; load"; the blanks before it stay.
      {"loop:   LDA  #16   ; load\n", 1, "loop", "lda", "#16  "},
      {"loop\tlda\t#16\n", 1, "loop", "lda", "#16"},
      {"\tLdA $10,X\n", 1, "", "lda", "$10,X"},
      {"  nop\n", 1, "", "nop", ""},
      // Only one colon is removed.
      {"loop::\n", 1, "loop:", "", ""},
      {"loop:\n", 1, "loop", "", ""},
      {"alone\n", 1, "alone", "", ""},
      // The operand keeps trailing blanks and blanks inside it.
      {"\tlda #1   \n", 1, "", "lda", "#1   "},
      {"\tfcc 'a b'\n", 1, "", "fcc", "'a b'"},
      // A line of blanks only is a statement with three empty fields.
      {"   \t \n", 1, "", "", ""},
      {" \t ", 1, "", "", ""},
  };
  for (const split_case& c : cases) check_with_label(c);
}

TEST_F(Fields, CommentsEndTheOperandOnlyAfterABlankAndBeforeADelimiter) {
  const split_case cases[] = {
      // skip_blanks ate the blank before ";", so no comment is found.
      {"\tnop ; wait\n", 1, "", "nop", "; wait"},
      {"\tlda #1 ;note\n", 1, "", "lda", "#1 ;note"},
      {"\tlda #1 ;;note\n", 1, "", "lda", "#1"},
      {"\tlda #1 ; note\n", 1, "", "lda", "#1"},
      {"\tlda #1\t; note\n", 1, "", "lda", "#1"},
      {"\tlda #1\t;\tnote\n", 1, "", "lda", "#1"},
      {"\tlda #1 ;\n", 1, "", "lda", "#1"},
      {"\tlda #1 ;", 1, "", "lda", "#1"},
      {"\tlda #1 ;,x\n", 1, "", "lda", "#1"},
      {"\tlda #1 ;*\n", 1, "", "lda", "#1"},
      {"\tlda #1;x\n", 1, "", "lda", "#1;x"},
      // Only the first blank before ";" and a delimiter ends the operand.
      {"\tlda #1 ;x ;y ;\tz\n", 1, "", "lda", "#1 ;x ;y"},
      {"\tlda #1 ;x ;y ;\tz", 1, "", "lda", "#1 ;x ;y"},
      // A word beginning with ";" in the mnemonic place is left for the dispatcher.
      {"label ;comment\n", 1, "label", ";comme", ""},
      {"  ; indented comment\n", 1, "", ";", "indented comment"},
  };
  for (const split_case& c : cases) check_with_label(c);
}

TEST_F(Fields, LinesThatAreNotStatements) {
  const split_case cases[] = {
      {"; a comment\n", 0, "", "", ""},
      {";\n", 0, "", "", ""},
      {"\n", 0, "", "", ""},
      {"!mac 1,2\n", 0, "", "", ""},
      {"!", 0, "", "", ""},
  };
  for (const split_case& c : cases) check(c);
}

TEST_F(Fields, LinesOfAnOpenMacroDefinitionAreNotStatements) {
  in_definition_ = true;
  check({"loop\tlda #1\n", 0, "", "", ""});
  check({"\tendm\n", 0, "", "", ""});
  in_definition_ = false;
  check({"\tendm\n", 1, "", "endm", ""});
}

TEST_F(Fields, LineWithoutFinalNewlineSplitsAsIfItHadOne) {
  const split_case cases[] = {
      {"loop lda #1", 1, "loop", "lda", "#1"},
      {"loop:", 1, "loop", "", ""},
      {"\tnop", 1, "", "nop", ""},
      {"\tnop ", 1, "", "nop", ""},
      {"x", 1, "x", "", ""},
  };
  for (const split_case& c : cases) check_with_label(c);
}

TEST_F(Fields, DotLineSkipsItsFirstTwentyCharacters) {
  const split_case cases[] = {
      {".-------------------loop lda #1\n", 1, "loop", "lda", "#1"},
      {".------------------ \tnop\n", 1, "", "nop", ""},
      {".-------------------\n", 1, "", "", ""},
      // Twenty characters or fewer leave nothing to scan: an empty statement.
      {".------------------\n", 1, "", "", ""},
      {".-------------------", 1, "", "", ""},
      {".byte 1\n", 1, "", "", ""},
      {".\n", 1, "", "", ""},
      {".", 1, "", "", ""},
  };
  for (const split_case& c : cases) check(c);
}

TEST_F(Fields, LongWords) {
  const split_case cases[] = {
      // A label is kept whole however long it is.
      {"a_label_of_thirty_chars_long_x nop\n", 1, "a_label_of_thirty_chars_long_x", "nop", ""},
      {"exactly_twenty_two_chr:\tnop\n", 1, "exactly_twenty_two_chr", "nop", ""},
      // A mnemonic word is cut to six characters; the rest of the word is dropped.
      {"\tLDAXYZW #1\n", 1, "", "ldaxyz", "#1"},
      {"\tnopnopnopnop\n", 1, "", "nopnop", ""},
      {"\tabcdef 1\n", 1, "", "abcdef", "1"},
  };
  for (const split_case& c : cases) check_with_label(c);
}

// The bytes after a line's NUL are left over from a longer line before it:
// no field may take them in.
TEST_F(Fields, ALineEndsAtItsNulWhateverFollowsInTheBuffer) {
  const split_case cases[] = {
      {"Lab", 1, "Lab", "", ""},
      {"Lab\tlda", 1, "Lab", "lda", ""},
      {"Lab\tlda #1", 1, "Lab", "lda", "#1"},
      {"Lab\tlda #1 ", 1, "Lab", "lda", "#1 "},
      {"Lab\tlda #1 ;", 1, "Lab", "lda", "#1"},
  };
  for (const split_case& c : cases) {
    talpo_test::set_line("Lab_and_more\tlda_more #1_and_more ;x ; comment\n");
    check(c);
  }
}

TEST_F(Fields, ALongLineFillsTheOperandToTheEndOfTheBuffer) {
  std::string line = "\tfcc '" + std::string(LINE_BUFFER_SIZE - 8, 'z') + "\n";
  ASSERT_EQ(line.size(), static_cast<size_t>(LINE_BUFFER_SIZE - 1));
  check({line.c_str(), 1, "", "fcc", line.substr(5, line.size() - 6).c_str()});
}

TEST_F(Fields, ControlCharactersOtherThanBlanksBelongToTheWord) {
  const split_case cases[] = {
      {"la\x01" "bel\tl\x1f\x02 #\x7f\x80\x0b" "1\n", 1, "la\x01" "bel", "l\x1f\x02", "#\x7f\x80\x0b" "1"},
      {"\r\tnop\r\n", 1, "\r", "nop\r", ""},
      {"x\tlda\t#1\x0c;\x0c;\n", 1, "x", "lda", "#1\x0c;\x0c;"},
      // Only "A" to "Z" fold; the bytes around them and from 0x80 up stay.
      {"\t@AZ[`\tx\n", 1, "", "@az[`", "x"},
      {"\t\xc1\xe1Q\n", 1, "", "\xc1\xe1q", ""},
  };
  for (const split_case& c : cases) check_with_label(c);
}

// Each field boundary at every offset of the line, up to the end of the
// buffer: the words are found and copied several bytes at a time.
TEST_F(Fields, EveryFieldIsFoundAtEveryOffsetOfTheLine) {
  const size_t longest = LINE_BUFFER_SIZE - 1;  // without the NUL
  const auto split = [](const std::string& line) {
    SCOPED_TRACE(testing::Message() << "line \"" << line << "\"");
    talpo_test::set_line(line.c_str());
    EXPECT_EQ(split_fields(talpo_test::line_in_buffer()), 1);
  };
  for (size_t n = 0; n + 12 <= longest; ++n) {
    const std::string label(n, 'L');
    split(label + "\tLdA #1\n");
    EXPECT_EQ(label_field, label);
    EXPECT_STREQ(mnemonic_field, "lda");
    EXPECT_STREQ(operand_field, "#1");
    split(label + ":\tLdA #1 ; c");
    EXPECT_EQ(label_field, label);
    EXPECT_STREQ(operand_field, "#1");
  }
  // The mnemonic is cut to six characters, or by the end of the buffer.
  for (size_t n = 1; n < longest; ++n) {
    const size_t len = std::min(size_t{7}, longest - n);
    split(std::string(n, n % 2 ? ' ' : '\t') + std::string("LdAxyzW", len));
    EXPECT_STREQ(label_field, "");
    EXPECT_EQ(mnemonic_field, std::string("ldaxyz", std::min(len, size_t{6})));
  }
  for (size_t n = 1; n + 6 <= longest; ++n) {
    std::string operand;
    for (size_t i = 0; i < n; ++i) operand += i % 5 == 4 ? ' ' : static_cast<char>('a' + i % 26);
    split("\tLdA " + operand + "\n");
    EXPECT_EQ(operand_field, operand);
    if (n + 10 <= longest) {
      split("\tLdA " + operand + " ;,\n");
      EXPECT_EQ(operand_field, operand);
    }
  }
}

struct match_case {
  const char* text;
  const char* word;
  int result;
};

TEST(MatchWord, WordMustEndAtAKeywordDelimiterOrTheEndOfText) {
  const match_case cases[] = {
      {",X", ",X", 1},
      {",X+1", ",X", 1},
      {",X)", ",X", 0},  // ")" is not a keyword delimiter
      {",x", ",X", 0},   // case matters
      {",", ",X", 0},    // text ends inside the word
      {"", ",X", 0},
      {",XY", ",X", 0},
      {",X1", ",X", 0},
      {",X(", ",X", 0},
      {",X#", ",X", 0},
      {",X/", ",X", 0},
      {",X.", ",X", 0},
      {"nol", "nol", 1},
      {"nolist", "nol", 0},
  };
  for (const match_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\" word \"" << c.word << "\"");
    EXPECT_EQ(match_word(c.text, c.word), c.result);
  }
}

TEST(MatchWord, EveryKeywordDelimiterEndsAWord) {
  for (char d : std::string(" \t\n,+-];*")) {
    const std::string text = std::string(",X") + d + "rest";
    SCOPED_TRACE(testing::Message() << "delimiter code " << int{d});
    EXPECT_EQ(match_word(text.c_str(), ",X"), 1);
  }
}

TEST(CharacterRoutines, ToLowerFoldsOnlyCapitalLetters) {
  const struct {
    int in, out;
  } cases[] = {
      {'A', 'a'}, {'Z', 'z'}, {'M', 'm'}, {'a', 'a'}, {'z', 'z'}, {'@', '@'},
      {'[', '['}, {'`', '`'}, {'{', '{'}, {'0', '0'}, {0xC1, 0xC1}, {0xE1, 0xE1},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << "code " << c.in;
}

TEST(CharacterRoutines, BlanksAndSpaces) {
  for (int c : {' ', '\t', '\n'}) EXPECT_EQ(is_space(c), 1) << "code " << c;
  for (int c : {'\r', '\v', '\f', '\0', 'a', ';'}) EXPECT_EQ(is_space(c), 0) << "code " << c;

  // skip_blanks passes spaces and tabs but stops at a newline.
  const char* text = " \t \nx";
  EXPECT_EQ(skip_blanks(text), text + 3);
  const char* none = "x ";
  EXPECT_EQ(skip_blanks(none), none);
  const char* only = "  ";
  EXPECT_EQ(skip_blanks(only), only + 2);
}

}  // namespace
}  // namespace talpo
