// Directives whose output is too large for a golden case: runs of 65535
// bytes from "fill", "zmb" and "bsz" reach every object file whole and the
// listing up to its 132 bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/run.h"

namespace talpo_test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

struct run_case {
  const char* statement;
  unsigned char byte;
};

TEST(Directives, RunsOf65535BytesReachEveryOutput) {
  for (const run_case& c : {run_case{"\tfill $EA,$FFFF", 0xEA}, run_case{"\tzmb $FFFF", 0},
                            run_case{"\tbsz -1", 0}}) {
    SCOPED_TRACE(c.statement);
    scratch_dir dir;
    dir.write("big.asm", std::string(c.statement) + "\n\tnop\n");
    const run_result r = run_talpo(dir.path(), {"big.asm", "-bin", "s19", "hex"});
    ASSERT_EQ(r.status, 0) << r.out;

    std::string image(65535, static_cast<char>(c.byte));
    image += '\xEA';  // the nop lands at $FFFF
    EXPECT_EQ(dir.read("big.bin"), image);

    // 4096 records of 16 bytes at consecutive addresses (the last holds the
    // nop), then the end record.
    const std::vector<std::string> s19 = lines_of(dir.read("big.s19"));
    const std::vector<std::string> hex = lines_of(dir.read("big.hex"));
    ASSERT_EQ(s19.size(), 4097u);
    ASSERT_EQ(hex.size(), 4097u);
    for (unsigned i = 0; i < 4096; ++i) {
      ASSERT_EQ(s19[i].substr(0, 8), "S113" + hex4(i * 16)) << "record " << i;
      ASSERT_EQ(hex[i].substr(0, 9), ":10" + hex4(i * 16) + "00") << "record " << i;
    }
    EXPECT_EQ(s19.back(), "S9030000FC");
    EXPECT_EQ(hex.back(), ":00000001FF");

    // The statement's line with 6 bytes, 21 continuation lines for the rest
    // of the first 132, then the nop.
    const std::vector<std::string> lst = lines_of(dir.read("big.lst"));
    ASSERT_EQ(lst.size(), 23u);
    char b[4];
    std::snprintf(b, sizeof b, " %02X", c.byte);
    std::string six;
    for (int i = 0; i < 6; ++i) six += b;
    EXPECT_EQ(lst[0], "00001 0000" + six + "  " + c.statement);
    for (size_t i = 1; i <= 21; ++i) EXPECT_EQ(lst[i], "    " + six) << "continuation " << i;
    EXPECT_EQ(lst[22].substr(0, 14), "00002 FFFF EA ");
  }
}

}  // namespace
}  // namespace talpo_test
