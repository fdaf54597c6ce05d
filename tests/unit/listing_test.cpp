// Listing lines: line number, address, up to six bytes, the optional cycle
// column and the source text, then continuation lines of six bytes each.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/state.h"
#include "driver/driver.h"
#include "frontend/dispatch.h"
#include "base/chars.h"
#include "frontend/fields.h"
#include "output/emit.h"
#include "support/run.h"
#include "output/listing.h"

namespace talpo {
namespace {

class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_all_modules();
    pass_number = 2;
    lst_file = talpo_test::temp_stream();
    ASSERT_NE(lst_file, nullptr);
    line_number = 12;
    stmt_address = 0x1000;
  }
  void TearDown() override {
    if (lst_file) std::fclose(lst_file);
    lst_file = nullptr;
  }
  // A clean slate in the middle of a test.
  void restart() {
    TearDown();
    SetUp();
  }
  // Lists one statement with `bytes` and returns everything written so far.
  std::string list(const char* text, const std::vector<uint16_t>& bytes = {}) {
    std::strcpy(line_buffer, text);
    list_count = 0;
    for (uint16_t b : bytes) list_bytes[list_count++] = b;
    list_line();
    std::fflush(lst_file);
    std::rewind(lst_file);
    std::string s;
    for (int c; (c = std::fgetc(lst_file)) != EOF;) s += static_cast<char>(c);
    return s;
  }
  // 0x41, 0x42, ... : n bytes counting up from 'A'.
  static std::vector<uint16_t> counting(int n, uint16_t first = 0x41) {
    std::vector<uint16_t> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint16_t>(first + i));
    return v;
  }
};

TEST_F(Listing, InstructionLineWithAndWithoutCycles) {
  EXPECT_EQ(list("        lda #1\n", {0xA9, 0x01}),
            "00012 1000 A9 01" + std::string(14, ' ') + "        lda #1\n");

  restart();
  opt_cycles = 1;
  stmt_cycles = 2;
  EXPECT_EQ(list("        lda #1\n", {0xA9, 0x01}),
            "00012 1000 A9 01" + std::string(14, ' ') + "[ 2 ]         lda #1\n");
}

TEST_F(Listing, CycleColumnIsBlankForZeroAndAbsentWhenCyclesAreOff) {
  opt_cycles = 1;
  stmt_cycles = 0;  // comment lines, directives, and brk (base count 0)
  EXPECT_EQ(list("; hello\n"), "00012" + std::string(25, ' ') + std::string(6, ' ') + "; hello\n");

  restart();
  opt_cycles = 1;
  stmt_cycles = 12;
  EXPECT_EQ(list("x\n", {0xEA}), "00012 1000 EA" + std::string(17, ' ') + "[12 ] x\n");

  restart();
  opt_cycles = 0;
  stmt_cycles = 5;  // do_op adds extra cycles even when the column is off
  EXPECT_EQ(list("x\n", {0xEA}), "00012 1000 EA" + std::string(17, ' ') + "x\n");
}

TEST_F(Listing, AddressColumnNeedsBytesOrShowAddress) {
  line_number = 3;
  EXPECT_EQ(list("; hello\n"), "00003" + std::string(25, ' ') + "; hello\n");

  restart();
  show_address = 1;  // an "equ" line: the value in the address column, no bytes
  stmt_address = 0x00FF;
  EXPECT_EQ(list("ten equ 255\n"), "00012 00FF" + std::string(20, ' ') + "ten equ 255\n");
}

TEST_F(Listing, SourceTextEndsAtTheNewlineOrTheEndOfTheBuffer) {
  const std::string expected = "00012 1000 60" + std::string(17, ' ') + "\trts\n";
  EXPECT_EQ(list("\trts\n", {0x60}), expected);
  restart();
  EXPECT_EQ(list("\trts", {0x60}), expected);  // last line of a file without newline
  restart();
  EXPECT_EQ(list("\n"), "00012" + std::string(25, ' ') + "\n");
}

TEST_F(Listing, OnlyTheLowByteOfEachEntryIsShown) {
  EXPECT_EQ(list("x\n", {0x1A9, 0xFF00}), "00012 1000 A9 00" + std::string(14, ' ') + "x\n");
}

TEST_F(Listing, ContinuationLinesHoldSixBytesEach) {
  const std::string head = "00012 1000 41 42 43 44 45 46  fcb\n";
  struct {
    int count;
    std::string tail;
  } cases[] = {
      {6, ""},
      {7, "     47\n"},
      {8, "     47 48\n"},
      {12, "     47 48 49 4A 4B 4C\n"},
      {13, "     47 48 49 4A 4B 4C\n     4D\n"},
  };
  for (const auto& c : cases) {
    restart();
    EXPECT_EQ(list("fcb\n", counting(c.count)), head + c.tail) << c.count << " bytes";
  }
}

TEST_F(Listing, AStatementOf132BytesFillsTwentyOneContinuationLines) {
  const std::string s = list("fill\n", counting(LIST_BYTES_MAX, 0));
  std::vector<std::string> lines;
  for (size_t start = 0, nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(s.substr(start, nl - start));
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "00012 1000 00 01 02 03 04 05  fill");
  EXPECT_EQ(lines[1], "     06 07 08 09 0A 0B");
  EXPECT_EQ(lines[21], "     7E 7F 80 81 82 83");
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 22u) << "line " << i;
}

TEST_F(Listing, LineNumbersHaveFiveDigitsWithLeadingZeros) {
  const struct {
    int32_t number;
    const char* column;
  } cases[] = {{0, "00000"},     {7, "00007"},     {10, "00010"},    {99, "00099"},
               {100, "00100"},   {1009, "01009"},  {10203, "10203"}, {90807, "90807"},
               {99999, "99999"}, {100000, "100000"}};
  for (const auto& c : cases) {
    restart();
    line_number = c.number;
    EXPECT_EQ(list("x\n", {0xEA}), c.column + std::string(" 1000 EA") + std::string(17, ' ') + "x\n");
  }
}

TEST_F(Listing, LineNumbersAbove99999TakeMoreDigits) {
  line_number = 99999;
  EXPECT_EQ(list("x\n", {0xEA}), "99999 1000 EA" + std::string(17, ' ') + "x\n");
  restart();
  line_number = 123456;
  EXPECT_EQ(list("x\n", {0xEA}), "123456 1000 EA" + std::string(17, ' ') + "x\n");
}

TEST_F(Listing, NoListingFileMeansNothingIsWritten) {
  std::fclose(lst_file);
  lst_file = nullptr;  // listing switched on by "opt" only in pass 2
  std::strcpy(line_buffer, "x\n");
  list_count = 1;
  list_bytes[0] = 0xEA;
  list_line();  // must not touch a stream that was never created
  SUCCEED();
}

}  // namespace
}  // namespace talpo
