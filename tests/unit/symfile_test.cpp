// The symbol and cross-reference files written from the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "expr/symfile.h"
#include "expr/symtab.h"
#include "unit/fixture.h"

namespace talpo {
namespace {

// Everything written to a temporary stream by `write`.
template <class F>
std::string written(FILE*& stream, F&& write) {
  stream = std::tmpfile();
  write();
  std::string text;
  std::rewind(stream);
  for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  std::fclose(stream);
  stream = nullptr;
  return text;
}

class SymFile : public talpo_test::clean_state {
 protected:
  // Enters `name` as defined on refs[0] and used on the other lines; uses
  // are kept while a cross-reference file exists, so one stands in for it.
  void add(const std::string& name, uint16_t value, std::vector<int32_t> refs) {
    line_number = refs[0];
    ASSERT_EQ(def_symbol(name.c_str(), value, KIND_CONSTANT), 1);
    crf_file = stdout;
    for (size_t i = 1; i < refs.size(); ++i) add_xref(*lookup_symbol(name), refs[i]);
    crf_file = nullptr;
  }
};

TEST_F(SymFile, EmptyTableLeavesBothFilesEmpty) {
  EXPECT_EQ(written(sym_file, write_sym), "");
  EXPECT_EQ(written(crf_file, write_crf), "");
}

TEST_F(SymFile, OneLinePerSymbolInByteOrder) {
  add("start", 0x0400, {3, 12, 40});
  add("_x", 0xBEEF, {1});
  add("Zed", 0, {2});
  add("?1", 0x12, {5});
  EXPECT_EQ(written(sym_file, write_sym), "0012 ?1\n0000 Zed\nBEEF _x\n0400 start\n");
  EXPECT_EQ(written(crf_file, write_crf),
            "?1         0012 *0005 \n"
            "Zed        0000 *0002 \n"
            "_x         BEEF *0001 \n"
            "start      0400 *0003 0012 0040 \n");
}

// Ten numbers on the first line, eleven on the next; wide line numbers push
// the rest of the line to the right and are written whole.
TEST_F(SymFile, WideLineNumbersAndLineBreaks) {
  std::vector<int32_t> refs = {9999, 10000};
  for (int i = 0; i < 8; ++i) refs.push_back(10001 + i);
  refs.push_back(70000);
  refs.push_back(123456789);
  add("a_long_symbol_name", 0xFFFF, refs);
  EXPECT_EQ(written(crf_file, write_crf),
            "a_long_symbol_name FFFF *9999 10000 10001 10002 10003 10004 10005 10006 10007 10008 \n"
            "                      70000 123456789 \n");
}

// Names of every length from 1 to 40, a name longer than the pieces the
// file is written in, and the shortest names entered last (their bytes end
// the table's names): each line is whole, with nothing of its neighbours.
TEST_F(SymFile, NamesOfEveryLengthAndOneVeryLong) {
  std::vector<std::string> names;
  for (size_t n = 40; n >= 1; --n) names.push_back(std::string(n - 1, 'q') + static_cast<char>('A' + n % 26));
  names.insert(names.begin() + 20, "r" + std::string(100000, 'z'));
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  std::string expected;
  for (size_t i = 0; i < names.size(); ++i) add(names[i], static_cast<uint16_t>(0x1000 + i), {1});
  for (const std::string& name : sorted) {
    const size_t i = static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    char value[8];
    std::snprintf(value, sizeof value, "%04X ", static_cast<unsigned>(0x1000 + i));
    expected += value + name + "\n";
  }
  EXPECT_EQ(written(sym_file, write_sym), expected);
}

// Names entered in ascending order: the walk must not depend on the depth
// of the structure.
TEST_F(SymFile, HundredThousandAscendingNames) {
  char name[16];
  for (int i = 0; i < 100000; ++i) {
    std::snprintf(name, sizeof name, "s%06d", i);
    add(name, static_cast<uint16_t>(i), {i + 1});
  }
  const std::string sym = written(sym_file, write_sym);
  EXPECT_EQ(sym.size(), 100000u * 13);
  EXPECT_EQ(sym.substr(0, 13), "0000 s000000\n");
  EXPECT_EQ(sym.substr(sym.size() - 13), "869F s099999\n");
  const std::string crf = written(crf_file, write_crf);
  EXPECT_EQ(crf.substr(crf.size() - 25), "s099999    869F *100000 \n");
}

}  // namespace
}  // namespace talpo
