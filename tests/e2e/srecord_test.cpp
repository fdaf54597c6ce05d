// The object files read back by SRecord (Debian's srecord): srec_info accepts
// the S-record and Intel HEX files talpo writes, and srec_cat turns both into
// exactly the memory that the program describes. The programs are made from
// a table of blocks (an origin and its bytes), so the expected memory comes
// from the table, not from talpo.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/run.h"

namespace talpo_test {
namespace {

struct block {
  unsigned address;
  std::vector<unsigned char> bytes;
};

bool have_srecord() { return have_program("srec_info") && have_program("srec_cat"); }
#define SKIP_WITHOUT_SRECORD()                                                        \
  if (!have_srecord()) GTEST_SKIP() << "srec_info/srec_cat not found; install with: " \
                                       "apt-get install srecord"

// One "org" and one "fcb" line of at most 8 bytes at a time per block.
std::string source_of(const std::vector<block>& blocks, const std::string& end_line) {
  std::string src = "; blocks of bytes at their origins\n";
  for (const block& b : blocks) {
    char line[64];
    std::snprintf(line, sizeof line, "        org  $%04X\n", b.address);
    src += line;
    for (size_t i = 0; i < b.bytes.size(); i += 8) {
      src += "        fcb  ";
      for (size_t j = i; j < b.bytes.size() && j < i + 8; ++j) {
        std::snprintf(line, sizeof line, "%s$%02X", j == i ? "" : ",", b.bytes[j]);
        src += line;
      }
      src += "\n";
    }
  }
  return src + end_line;
}

// The memory from `base` to the end of the last block, gaps as zero bytes
// (what srec_cat's binary output holds there).
std::string memory_of(const std::vector<block>& blocks, unsigned base) {
  std::string image;
  for (const block& b : blocks) {
    const size_t at = b.address - base;
    if (image.size() < at + b.bytes.size()) image.resize(at + b.bytes.size(), '\0');
    for (size_t i = 0; i < b.bytes.size(); ++i) image[at + i] = static_cast<char>(b.bytes[i]);
  }
  return image;
}

std::string emission_order(const std::vector<block>& blocks) {
  std::string bytes;
  for (const block& b : blocks) bytes.append(b.bytes.begin(), b.bytes.end());
  return bytes;
}

std::vector<unsigned char> counting(unsigned n, unsigned first, unsigned step) {
  std::vector<unsigned char> v;
  for (unsigned i = 0; i < n; ++i) v.push_back(static_cast<unsigned char>(first + i * step));
  return v;
}

// Runs srec_cat on `file` (in `format`, "-motorola" or "-intel") and returns
// the binary memory image from `base`.
std::string srec_cat_image(const scratch_dir& dir, const std::string& file, const std::string& format,
                           unsigned base) {
  const std::string out = file + ".img";
  const run_result r = run_program(dir.path(), "srec_cat",
                                   {file, format, "-offset", "-" + std::to_string(base), "-o", out, "-binary"});
  EXPECT_EQ(r.status, 0) << r.err;
  return dir.read(out);
}

// srec_info accepts the file; it warns only that an S-record file has no S0
// header record, which talpo never writes.
void expect_accepted(const scratch_dir& dir, const std::string& file, const std::string& format) {
  const run_result r = run_program(dir.path(), "srec_info", {file, format});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string allowed = format == "-motorola" ? "srec_info: " + file + ": 1: warning: no header record\n" : "";
  EXPECT_EQ(r.err, allowed);
}

// Records cut at 16 bytes, a gap left by "rmb", an origin far away and a
// block that ends at $FFFF.
const std::vector<block> scattered = {
    {0x1000, counting(20, 0x00, 0x0D)},
    {0x1019, {0xFF, 0x00, 0x7F}},
    {0x2000, {0xEA}},
    {0x8000, counting(33, 0xF0, 1)},
    {0xFFFA, {0x00, 0x10, 0x00, 0x10, 0x19, 0x10}},
};

TEST(SRecord, ReadsTheBlocksOfAProgramWithSeveralOrigins) {
  SKIP_WITHOUT_SRECORD();
  scratch_dir dir;
  dir.write("blocks.asm", source_of(scattered, "        end  $1000\n"));
  const run_result as = run_talpo(dir.path(), {"blocks.asm", "-nol", "s19", "hex", "bin"});
  ASSERT_EQ(as.status, 0) << as.out;

  expect_accepted(dir, "blocks.s19", "-motorola");
  expect_accepted(dir, "blocks.hex", "-intel");
  const std::string memory = memory_of(scattered, 0x1000);
  EXPECT_EQ(srec_cat_image(dir, "blocks.s19", "-motorola", 0x1000), memory);
  EXPECT_EQ(srec_cat_image(dir, "blocks.hex", "-intel", 0x1000), memory);
  EXPECT_EQ(dir.read("blocks.bin"), emission_order(scattered));
}

TEST(SRecord, GaplessProgramGivesTheBinaryImage) {
  SKIP_WITHOUT_SRECORD();
  const std::vector<block> gapless = {{0xC000, counting(45, 0x80, 3)}};
  scratch_dir dir;
  dir.write("rom.asm", source_of(gapless, ""));
  const run_result as = run_talpo(dir.path(), {"rom.asm", "-nol", "s19", "hex", "bin"});
  ASSERT_EQ(as.status, 0) << as.out;
  const std::string bin = dir.read("rom.bin");
  EXPECT_EQ(bin, emission_order(gapless));
  EXPECT_EQ(srec_cat_image(dir, "rom.s19", "-motorola", 0xC000), bin);
  EXPECT_EQ(srec_cat_image(dir, "rom.hex", "-intel", 0xC000), bin);
}

// The end records: talpo's S9 record always carries 0000, its type 01 HEX
// record carries the start address of "end" in its address field. SRecord
// takes that field as the execution start address.
TEST(SRecord, TakesTheHexEndRecordAddressAsTheStartAddress) {
  SKIP_WITHOUT_SRECORD();
  scratch_dir dir;
  dir.write("blocks.asm", source_of(scattered, "        end  $1019\n"));
  ASSERT_EQ(run_talpo(dir.path(), {"blocks.asm", "-nol", "s19", "hex"}).status, 0);
  const run_result hex = run_program(dir.path(), "srec_info", {"blocks.hex", "-intel"});
  EXPECT_NE(hex.out.find("Execution Start Address: 00001019"), std::string::npos) << hex.out;
  const run_result s19 = run_program(dir.path(), "srec_info", {"blocks.s19", "-motorola"});
  EXPECT_NE(s19.out.find("Execution Start Address: 00000000"), std::string::npos) << s19.out;
}

// An S1 record, or an Intel HEX record of type 00.
bool holds_data_record(const std::string& text, const std::string& ext) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (ext == ".s19" ? line.rfind("S1", 0) == 0 : line.size() > 9 && line.compare(7, 2, "00") == 0) return true;
  return false;
}

// Every object file of the golden cases that holds data records, copied
// under a short name so that srec_info's messages are never wrapped.
TEST(SRecord, AcceptsEveryObjectFileOfTheGoldenCases) {
  SKIP_WITHOUT_SRECORD();
  int checked = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(TALPO_TEST_DATA) / "golden")) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".s19" && ext != ".hex")) continue;
    if (e.path().parent_path().filename() == "in") continue;
    const std::string text = read_file(e.path());
    if (!holds_data_record(text, ext)) continue;
    scratch_dir dir;
    dir.write("f" + ext, text);
    SCOPED_TRACE(e.path().string());
    expect_accepted(dir, "f" + ext, ext == ".s19" ? "-motorola" : "-intel");
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

// A program that produces no byte: the HEX file holds only its end record,
// which SRecord refuses as holding no data; the S-record file only warns.
TEST(SRecord, RefusesTheHexFileOfAProgramWithoutBytes) {
  SKIP_WITHOUT_SRECORD();
  scratch_dir dir;
  dir.write("none.asm", "; nothing\n");
  ASSERT_EQ(run_talpo(dir.path(), {"none.asm", "-nol", "s19", "hex"}).status, 0);
  EXPECT_EQ(dir.read("none.hex"), ":00000001FF\n");
  const run_result hex = run_program(dir.path(), "srec_info", {"none.hex", "-intel"});
  EXPECT_NE(hex.status, 0);
  EXPECT_NE(hex.err.find("file contains no data"), std::string::npos) << hex.err;
  EXPECT_EQ(run_program(dir.path(), "srec_info", {"none.s19", "-motorola"}).status, 0);
}

}  // namespace
}  // namespace talpo_test
