// Statement dispatch: labels, directives, instructions and the conditional gate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "directives/cond.h"
#include "base/state.h"
#include "driver/driver.h"
#include "expr/symtab.h"
#include "frontend/dispatch.h"
#include "base/chars.h"
#include "frontend/fields.h"
#include "output/emit.h"
#include "unit/fixture.h"

namespace talpo {
namespace {

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_all_modules();
    pass_number = 1;
    line_number = 7;
    location_counter = 0x0300;
  }
  // Splits and dispatches one line; returns what it printed.
  std::string statement(const char* line) {
    std::strcpy(line_buffer, line);
    testing::internal::CaptureStdout();
    if (split_fields(talpo_test::line_in_buffer())) dispatch_statement();
    return testing::internal::GetCapturedStdout();
  }
  void skip_block() {
    cond_depth = 1;
    cond_stack[1] = cond_level{0, 0, 1};
  }
  bool defined(const char* name) { return (lookup_symbol(name) ? 1u : 0u) == 1; }
};

TEST_F(Dispatch, LoneLabelTakesTheLocationCounter) {
  EXPECT_EQ(statement("start\n"), "");
  EXPECT_EQ(statement("begin ; comment\n"), "");
  EXPECT_EQ((*lookup_symbol("start")).value, 0x0300);
  EXPECT_EQ((*lookup_symbol("begin")).value, 0x0300);
  EXPECT_EQ((*lookup_symbol("start")).def_line, 7);
}

TEST_F(Dispatch, InstructionDefinesItsLabelAndEmits) {
  EXPECT_EQ(statement("here\tLDA #1\n"), "");
  EXPECT_EQ((*lookup_symbol("here")).value, 0x0300);
  EXPECT_EQ(location_counter, 0x0302);
  EXPECT_EQ(stmt_address, 0x0300);
}

TEST_F(Dispatch, UnrecognisedMnemonicIsAnErrorAndItsLabelIsNotDefined) {
  EXPECT_EQ(statement("bad\tfoo 1\n"), "bad\tfoo 1\n7: Unrecognized Mnemonic\n");
  EXPECT_FALSE(defined("bad"));
  EXPECT_EQ(location_counter, 0x0300);
}

TEST_F(Dispatch, SkippedBlockSkipsInstructionsButNotLoneLabelsOrUnknownMnemonics) {
  skip_block();
  EXPECT_EQ(statement("here\tlda #1\n"), "");
  EXPECT_FALSE(defined("here"));
  EXPECT_EQ(location_counter, 0x0300);

  EXPECT_EQ(statement("alone\n"), "");
  EXPECT_TRUE(defined("alone"));

  EXPECT_EQ(statement("\tfoo 1\n"), "\tfoo 1\n7: Unrecognized Mnemonic\n");
}

TEST_F(Dispatch, CycleCountIsSetOnlyWhenCycleCountsAreOn) {
  statement("\tlda $1234\n");
  EXPECT_EQ(stmt_cycles, 2);  // only the extra cycles of the absolute form
  stmt_cycles = 0;
  opt_cycles = 1;
  statement("\tlda $1234\n");
  EXPECT_EQ(stmt_cycles, 4);
}

// An instruction's mode scan tells the evaluator where the name at the start
// of the operand ends; an instruction refused before its operand is read
// leaves that behind, and the next statement, whose operand begins at the
// same place with a longer name, must read its own name whole.
TEST_F(Dispatch, EachStatementReadsTheNameOfItsOwnOperand) {
  EXPECT_EQ(statement("abc\tequ 1\n"), "");
  EXPECT_EQ(statement("abcdef\tequ $0302\n"), "");
  EXPECT_EQ(statement("\tjsr abc,x\n"), "\tjsr abc,x\n7: illegal addressing mode.\n");
  EXPECT_EQ(location_counter, 0x0300);
  EXPECT_EQ(statement("\trmb abcdef\n"), "");
  EXPECT_EQ(location_counter, 0x0602);
  EXPECT_EQ(statement("\tstx abc,x\n"), "\tstx abc,x\n7: illegal addressing mode.\n");
  EXPECT_EQ(statement("\tjmp abcdef\n"), "");
  EXPECT_EQ(location_counter, 0x0605);
  EXPECT_EQ(statement("\tlda abcdef,x\n"), "");  // not zero page: the whole name was read
  EXPECT_EQ(location_counter, 0x0608);
}

TEST_F(Dispatch, DirectiveLineReachesTheDirectiveHandler) {
  // Directives are recognised: no "Unrecognized Mnemonic", nothing emitted.
  EXPECT_EQ(statement("\tFCB 1,2\n"), "");
  EXPECT_EQ(statement("\t.byte 1\n"), "");
}

}  // namespace
}  // namespace talpo
