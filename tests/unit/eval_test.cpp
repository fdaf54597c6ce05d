// Expression evaluator: terms, strict left-to-right operators, the "<" and ">"
// prefixes, and names with their forward and cross references.
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "base/diag.h"
#include "expr/eval.h"
#include "expr/fwdref.h"
#include "expr/symtab.h"
#include "base/state.h"
#include "frontend/dispatch.h"
#include "unit/fixture.h"

namespace talpo {
namespace {

// Evaluates `text` and returns the number of characters consumed.
long evaluate(const char* text) {
  scan_ptr = text;
  eval_expr();
  return scan_ptr - text;
}

struct value_case {
  const char* text;
  uint16_t value;
  long consumed;
};

class Eval : public talpo_test::clean_state {
 protected:
  void SetUp() override {
    clean_state::SetUp();
    stmt_address = 0x1234;
  }
  void check(const value_case& c) {
    SCOPED_TRACE(testing::Message() << "expression \"" << c.text << "\"");
    zp_hint = abs_forced = 1;  // left over from an earlier expression
    const std::string out = talpo_test::stdout_of([&] { EXPECT_EQ(evaluate(c.text), c.consumed); });
    EXPECT_EQ(expr_value, c.value);
    EXPECT_EQ(zp_hint, 0);
    EXPECT_EQ(abs_forced, 0);
    EXPECT_EQ(out, "");
  }
};

TEST_F(Eval, Numbers) {
  const value_case cases[] = {
      {"", 0, 0},
      {"0", 0, 1},
      {"65535", 0xFFFF, 5},
      {"65536", 0, 5},  // digits accumulate modulo 65536
      {"70000", 4464, 5},
      {"#$10", 16, 4},  // any number of "#" is skipped
      {"##5", 5, 3},
      {"%101", 5, 4},
      {"%102", 2, 3},
      {"@17", 15, 3},
      {"@18", 1, 2},
      {"$fF", 255, 3},
      {"$AbCdEf", 0xCDEF, 7},
      {"$12345", 0x2345, 6},  // a hex number keeps its last four digits
      {"$1g", 1, 2},
      // A prefix with no digit after it is 0.
      {"$", 0, 1},
      {"%", 0, 1},
      {"@", 0, 1},
      // No suffixes and no other prefixes.
      {"10h", 10, 2},
      {"0x10", 0, 1},
  };
  for (const value_case& c : cases) check(c);
}

TEST_F(Eval, CharactersAndTheCurrentAddress) {
  const value_case cases[] = {
      {"'0", 48, 2},
      {"'A'", 65, 2},  // no closing apostrophe is read
      {"' ", 32, 2},
      {"'", 0, 1},  // an apostrophe at the end of the text
      {"'\x7F", 0x7F, 2},
      {"'\x80", 0xFF80, 2},  // bytes above 127 are sign-extended
      {"'\xC1", 0xFFC1, 2},
      {"*", 0x1234, 1},
      {"**2", 0x2468, 3},
      {"*-*", 0, 3},
      {"*+1", 0x1235, 3},
  };
  for (const value_case& c : cases) check(c);
}

TEST_F(Eval, OperatorsApplyStrictlyLeftToRight) {
  const value_case cases[] = {
      {"2+3*4", 20, 5},
      {"1-2-3", 0xFFFC, 5},
      {"6&3", 2, 3},
      {"6|3", 7, 3},
      {"6^3", 5, 3},
      {"7/2", 3, 3},
      {"1+2*3&5|8^1", 8, 11},  // ((((1+2)*3)&5)|8)^1
      {"300*300", 24464, 7},    // products keep the low 16 bits
      {"$FFFF+2", 1, 7},
      // "-" negates only the term it begins.
      {"-1", 0xFFFF, 2},
      {"-2*3", 0xFFFA, 4},
      {"3--5", 8, 4},
      {"-#5", 0xFFFB, 3},
      {"--5", 0xFFFB, 3},  // the second "-" begins no term: -(0), then minus 5
      // A term cannot begin with "+": the first term is empty.
      {"+5", 5, 2},
      {"1++2", 3, 4},
      {"1+", 1, 2},
      {"5%%101", 0, 6},  // 5 remainder binary 101
  };
  for (const value_case& c : cases) check(c);
}

TEST_F(Eval, DivisionIsUnsignedAndRemainderSigned) {
  const value_case cases[] = {
      {"$FFFF/2", 0x7FFF, 7},
      {"$8000/2", 0x4000, 7},
      {"-8/2", 0x7FFC, 4},
      {"$FFFF%2", 0xFFFF, 7},
      {"7%2", 1, 3},
      {"-7%2", 0xFFFF, 4},  // the remainder has the sign of the left operand
      {"7%-2", 1, 4},
      {"-7%-2", 0xFFFF, 5},
      {"$8000%3", 0xFFFE, 7},
      {"$8000%-1", 0, 8},
  };
  for (const value_case& c : cases) check(c);
}

TEST_F(Eval, ExpressionEndsAtTheFirstCharacterItCannotUse) {
  const value_case cases[] = {
      {"1 + 2", 1, 1},  // a blank ends the expression
      {"1+<2", 1, 2},   // "<" is a prefix only at the start
      {"5+>3", 5, 2},
      {"(", 0, 0},  // "(" is no term
      {"($10),y", 0, 0},
      {"$10,x", 16, 3},
      {"5)", 5, 1},
      {"1;x", 1, 1},
  };
  for (const value_case& c : cases) check(c);
}

TEST_F(Eval, PrefixSetsTheZeroPageOrAbsoluteFlag) {
  const struct {
    const char* text;
    uint16_t value;
    long consumed;
    uint16_t zp, abs;
  } cases[] = {
      {"<$10", 16, 4, 1, 0},
      {">$10", 16, 4, 0, 1},
      {"<$1234", 0x1234, 6, 1, 0},
      {"><5", 0, 1, 0, 1},  // one prefix only
      {"<>5", 0, 1, 1, 0},
      {"<", 0, 1, 1, 0},
      {"-<5", 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "expression \"" << c.text << "\"");
    EXPECT_EQ(evaluate(c.text), c.consumed);
    EXPECT_EQ(expr_value, c.value);
    EXPECT_EQ(zp_hint, c.zp);
    EXPECT_EQ(abs_forced, c.abs);
  }
}

TEST_F(Eval, DivisionByZeroIsZeroAndReportedOnlyInPassTwo) {
  for (const char* text : {"5/0", "5%0", "0/0"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(talpo_test::stdout_of([&] { EXPECT_EQ(evaluate(text), 3); }), "");
    EXPECT_EQ(expr_value, 0);
  }
  EXPECT_EQ(error_count, 0);

  pass_number = 2;
  line_number = 12;
  talpo_test::set_line("\tlda 5/0\n");
  EXPECT_EQ(talpo_test::stdout_of([] { evaluate("5/0"); }), "\tlda 5/0\n12: Division by zero\n");
  EXPECT_EQ(expr_value, 0);
  talpo_test::set_line("\tlda 7%0+1\n");
  EXPECT_EQ(talpo_test::stdout_of([] { evaluate("7%0+1"); }), "\tlda 7%0+1\n12: Division by zero\n");
  EXPECT_EQ(expr_value, 1);
  EXPECT_EQ(error_count, 2);
}

// Names: these tests write and read the forward-reference file.
class EvalNames : public talpo_test::with_fwd_file {
 protected:
  std::string eval_output(const char* text) {
    return talpo_test::stdout_of([&] { evaluate(text); });
  }
  void expect_pending(uint16_t file, int32_t line) {
    EXPECT_EQ(fwd_pending.file, file);
    EXPECT_EQ(fwd_pending.line, line);
  }
};

TEST_F(EvalNames, DefinedNamesGiveTheirValues) {
  ASSERT_EQ(def_symbol("val", 0x1234, KIND_CONSTANT), 1);
  ASSERT_EQ(def_symbol("a?b$c", 7, KIND_CONSTANT), 1);
  ASSERT_EQ(def_symbol("??0001", 3, KIND_CONSTANT), 1);
  ASSERT_EQ(def_symbol("x.y_z9", 0x20, KIND_CONSTANT), 1);
  ASSERT_EQ(def_symbol("_u", 1, KIND_CONSTANT), 1);
  ASSERT_EQ(def_symbol(".l", 2, KIND_VARIABLE), 1);
  line_number = 4;
  const value_case cases[] = {
      {"val", 0x1234, 3},      {"val+1", 0x1235, 5}, {"-val", 0xEDCC, 4}, {"val-val", 0, 7},
      {"a?b$c+1", 8, 7},       {"??0001*2", 6, 8},   {"x.y_z9,x", 0x20, 6},
      {"_u+.l", 3, 5},         {"#val", 0x1234, 4},  {"<val", 0x1234, 4},
  };
  for (const value_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(eval_output(c.text), "");
    EXPECT_EQ(scan_ptr - c.text, c.consumed);
    EXPECT_EQ(expr_value, c.value);
    EXPECT_EQ(abs_forced, 0);
  }
  // Pass 1 records neither forward references nor uses.
  EXPECT_EQ(fwd_bytes(), "");
  EXPECT_EQ((*lookup_symbol("val")).def_line, 1);
}

TEST_F(EvalNames, PassOneUndefinedNameIsZeroForcesAbsoluteAndIsRecorded) {
  ASSERT_EQ(def_symbol("Later", 0x40, KIND_CONSTANT), 1);  // names are case-sensitive
  line_number = 3;
  EXPECT_EQ(eval_output("later+5"), "");
  EXPECT_EQ(expr_value, 5);
  EXPECT_EQ(abs_forced, 1);
  EXPECT_EQ(zp_hint, 0);
  EXPECT_EQ(fwd_bytes(), std::string("\x01\x00\x03\x00", 4));

  // "<" suppresses the forcing, not the record.
  line_number = 0x0102;
  file_index = 2;
  EXPECT_EQ(eval_output("<later"), "");
  EXPECT_EQ(zp_hint, 1);
  EXPECT_EQ(abs_forced, 0);
  EXPECT_EQ(fwd_bytes(), std::string("\x01\x00\x03\x00\x02\x00\x02\x01", 8));
  EXPECT_EQ((lookup_symbol("later") ? 1u : 0u), 0u);
}

TEST_F(EvalNames, OneRecordPerUndefinedNameMet) {
  ASSERT_EQ(def_symbol("known", 1, KIND_CONSTANT), 1);
  line_number = 7;
  evaluate("a+known+b+a");
  EXPECT_EQ(expr_value, 1);
  EXPECT_EQ(abs_forced, 1);
  EXPECT_EQ(fwd_bytes(), std::string("\x01\x00\x07\x00\x01\x00\x07\x00\x01\x00\x07\x00", 12));
}

TEST_F(EvalNames, PassTwoRecordsEveryUseOfADefinedName) {
  // Uses are kept only for the cross-reference file, so it must exist.
  FILE* crf = std::tmpfile();
  ASSERT_NE(crf, nullptr);
  for (FILE* file : {crf, static_cast<FILE*>(nullptr)}) {
    SCOPED_TRACE(file ? "with a cross-reference file" : "without one");
    symtab_reset();
    crf_file = nullptr;
    pass_number = 1;
    line_number = 5;
    ASSERT_EQ(def_symbol("s", 0x10, KIND_CONSTANT), 1);
    line_number = 7;
    evaluate("s");  // pass 1: no record
    start_pass2();
    crf_file = file;
    line_number = 9;
    EXPECT_EQ(eval_output("s+s"), "");
    EXPECT_EQ(expr_value, 0x20);
    EXPECT_EQ(abs_forced, 0);
    line_number = 20;
    evaluate("s");
    const symbol_entry& s = *lookup_symbol("s");
    EXPECT_EQ(s.def_line, 5);
    const std::span<const int32_t> uses = xref_uses_of(s);
    const std::vector<int32_t> expected = file ? std::vector<int32_t>{9, 9, 20} : std::vector<int32_t>{};
    EXPECT_EQ(std::vector<int32_t>(uses.begin(), uses.end()), expected);
  }
  crf_file = nullptr;
  std::fclose(crf);
}

TEST_F(EvalNames, PassTwoUndefinedNameIsReportedAndIsZero) {
  ASSERT_EQ(def_symbol("Loop", 0x40, KIND_CONSTANT), 1);
  start_pass2();
  line_number = 12;
  talpo_test::set_line("\tlda loop+1\n");
  EXPECT_EQ(eval_output("loop+1"), "loop -- \tlda loop+1\n12: symbol Undefined on pass 2\n");
  EXPECT_EQ(expr_value, 1);
  EXPECT_EQ(abs_forced, 0);
  EXPECT_EQ(error_count, 1);
  EXPECT_EQ((lookup_symbol("loop") ? 1u : 0u), 0u);

  // With several source files the report names the current one.
  source_files = {"a.asm", "b.asm"};
  file_count = 2;
  file_index = 2;
  talpo_test::set_line("\tjmp x?y$\n");
  EXPECT_EQ(eval_output("x?y$"), "x?y$ -- \tjmp x?y$\nb.asm,12: symbol Undefined on pass 2\n");
  EXPECT_EQ(error_count, 2);
}

TEST_F(EvalNames, PassTwoRepeatsTheForcingOnTheStatementsOfPassOne) {
  ASSERT_EQ(def_symbol("early", 0x10, KIND_CONSTANT), 1);
  line_number = 3;
  evaluate("fwd");
  evaluate("fwd");  // an operand evaluated twice writes two records
  line_number = 6;
  evaluate("a+b");
  line_number = 8;
  evaluate("<c");
  for (const char* name : {"fwd", "a", "b", "c"}) ASSERT_EQ(def_symbol(name, 0x20, KIND_CONSTANT), 1);

  start_pass2();
  expect_pending(1, 3);
  line_number = 2;
  evaluate("early");
  EXPECT_EQ(abs_forced, 0);
  expect_pending(1, 3);

  // The first name met consumes the record even though it was defined before.
  line_number = 3;
  evaluate("early");
  EXPECT_EQ(abs_forced, 1);
  expect_pending(1, 3);
  evaluate("5");  // no name, nothing consumed
  EXPECT_EQ(abs_forced, 0);
  expect_pending(1, 3);
  evaluate("fwd");
  EXPECT_EQ(abs_forced, 1);
  EXPECT_EQ(expr_value, 0x20);
  expect_pending(1, 6);

  // Two records on one statement are consumed by its two names.
  line_number = 6;
  evaluate("a");
  EXPECT_EQ(abs_forced, 1);
  expect_pending(1, 6);
  evaluate("b");
  EXPECT_EQ(abs_forced, 1);
  expect_pending(1, 8);

  // "<" suppresses the forcing, not the consuming.
  line_number = 8;
  evaluate("<c");
  EXPECT_EQ(zp_hint, 1);
  EXPECT_EQ(abs_forced, 0);
  expect_pending(0, 0);

  line_number = 9;
  evaluate("fwd");
  EXPECT_EQ(abs_forced, 0);
}

TEST_F(EvalNames, PendingRecordMatchesOnlyItsOwnFileAndLine) {
  source_files = {"a.asm", "b.asm"};
  file_count = 2;
  file_index = 2;
  line_number = 4;
  evaluate("x+y");
  ASSERT_EQ(def_symbol("x", 1, KIND_CONSTANT), 1);

  start_pass2();
  file_index = 1;
  evaluate("x");
  EXPECT_EQ(abs_forced, 0);
  expect_pending(2, 4);

  // Whether or not the name is found, meeting it consumes the record.
  file_index = 2;
  evaluate("x");
  EXPECT_EQ(abs_forced, 1);
  expect_pending(2, 4);
  EXPECT_EQ(eval_output("y"), "y -- b.asm,4: symbol Undefined on pass 2\n");
  EXPECT_EQ(abs_forced, 1);
  expect_pending(0, 0);
}

}  // namespace
}  // namespace talpo
