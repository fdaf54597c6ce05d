// Forward-reference file: the records written in pass 1, byte for byte, and
// reading them back in pass 2.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/state.h"
#include "driver/driver.h"
#include "expr/fwdref.h"
#include "unit/fixture.h"

namespace talpo {
namespace {

class FwdFile : public talpo_test::with_fwd_file {
 protected:
  void write_at(int file, int32_t line) {
    file_index = file;
    line_number = line;
    fwd_write();
  }
  // fwd_pending after fwd_rewind and after each following fwd_next, up to
  // and including the first (0, 0).
  std::vector<std::pair<int, int32_t>> read_back() {
    std::vector<std::pair<int, int32_t>> got;
    fwd_rewind();
    for (int i = 0; i < 100; ++i) {
      got.emplace_back(fwd_pending.file, fwd_pending.line);
      if (fwd_pending.file == 0 && fwd_pending.line == 0) break;
      fwd_next();
    }
    return got;
  }
};

TEST_F(FwdFile, CreatedEmptyEvenOverAnOldFile) {
  EXPECT_TRUE(dir_.exists(FWD_FILE_NAME));
  EXPECT_EQ(fwd_bytes(), "");
  ASSERT_TRUE(fwd_close());

  // An old file is written over from its start; what is left of it is gone
  // before pass 2 reads a record.
  dir_.write(FWD_FILE_NAME, "left over from another run");
  fwd_create();
  EXPECT_EQ(read_back(), (std::vector<std::pair<int, int32_t>>{{0, 0}}));
  EXPECT_EQ(fwd_bytes(), "");
}

TEST_F(FwdFile, OldRecordsAfterThisRunsAreCutAtPassTwoAndAtAnEarlyEnd) {
  ASSERT_TRUE(fwd_close());
  const std::string old_records("\x05\x00\x09\x00\x05\x00\x0A\x00", 8);

  dir_.write(FWD_FILE_NAME, old_records);
  fwd_create();
  write_at(1, 3);
  EXPECT_EQ(read_back(), (std::vector<std::pair<int, int32_t>>{{1, 3}, {0, 0}}));
  EXPECT_EQ(fwd_bytes(), std::string("\x01\x00\x03\x00", 4));
  ASSERT_TRUE(fwd_close());

  // A run that stops in pass 1 (errors) leaves only its own records too.
  dir_.write(FWD_FILE_NAME, old_records);
  fwd_create();
  write_at(2, 4);
  ASSERT_TRUE(fwd_close());
  EXPECT_EQ(dir_.read(FWD_FILE_NAME), std::string("\x02\x00\x04\x00", 4));
  fwd_create();  // for TearDown
}

TEST_F(FwdFile, NoReferencesLeaveNothingPending) {
  EXPECT_EQ(read_back(), (std::vector<std::pair<int, int32_t>>{{0, 0}}));
  fwd_next();
  EXPECT_EQ(fwd_pending.file, 0);
  EXPECT_EQ(fwd_pending.line, 0);
}

TEST_F(FwdFile, RecordsAreFileIndexThenLineLittleEndian) {
  write_at(1, 3);
  write_at(1, 3);
  write_at(2, 0x1234);
  write_at(0x0102, 0xFFFF);
  EXPECT_EQ(fwd_bytes(), std::string("\x01\x00\x03\x00"
                                     "\x01\x00\x03\x00"
                                     "\x02\x00\x34\x12"
                                     "\x02\x01\xFF\xFF",
                                     16));
  EXPECT_EQ(read_back(), (std::vector<std::pair<int, int32_t>>{
                             {1, 3}, {1, 3}, {2, 0x1234}, {0x0102, 0xFFFF}, {0, 0}}));
  // At the end it stays at (0, 0).
  fwd_next();
  EXPECT_EQ(fwd_pending.file, 0);
  EXPECT_EQ(fwd_pending.line, 0);
}

TEST_F(FwdFile, LineAbove65535IsPrecededByAMarkerRecord) {
  write_at(1, 7);
  write_at(3, 0x12345);
  write_at(1, 0x10000);
  write_at(2, 0x7FFFFFFF);
  write_at(1, 0x10001);
  EXPECT_EQ(fwd_bytes(), std::string("\x01\x00\x07\x00"
                                     "\x00\x00\x01\x00"
                                     "\x03\x00\x45\x23"
                                     "\x00\x00\x01\x00"
                                     "\x01\x00\x00\x00"
                                     "\x00\x00\xFF\x7F"
                                     "\x02\x00\xFF\xFF"
                                     "\x00\x00\x01\x00"
                                     "\x01\x00\x01\x00",
                                     36));
  EXPECT_EQ(read_back(), (std::vector<std::pair<int, int32_t>>{
                             {1, 7}, {3, 0x12345}, {1, 0x10000}, {2, 0x7FFFFFFF}, {1, 0x10001}, {0, 0}}));
}

// Thousands of records, read back in blocks: the wide lines put a marker
// and its record on both sides of many block boundaries (odd numbers of
// 4-byte records between them), and the last block is a short one.
TEST_F(FwdFile, ManyRecordsAcrossBlocksWithMarkersAtEveryOffset) {
  std::vector<std::pair<int, int32_t>> written;
  for (int i = 0; i < 5000; ++i) {
    const int32_t line = i % 7 == 3 ? 0x10000 + i : i + 1;
    write_at(1 + i % 3, line);
    written.emplace_back(1 + i % 3, line);
  }
  written.emplace_back(0, 0);
  using records = std::vector<std::pair<int, int32_t>>;
  EXPECT_EQ(read_back(), records(written.begin(), written.begin() + 100));
  // read_back stops after 100, the next one pending; the rest to the end.
  records rest;
  for (size_t i = 100; i < written.size(); ++i) {
    rest.emplace_back(fwd_pending.file, fwd_pending.line);
    fwd_next();
  }
  EXPECT_EQ(rest, records(written.begin() + 100, written.end()));
}

TEST_F(FwdFile, RewindStartsAgainAtTheFirstRecord) {
  write_at(1, 2);
  write_at(1, 5);
  fwd_rewind();
  fwd_next();
  EXPECT_EQ(fwd_pending.line, 5);
  fwd_rewind();
  EXPECT_EQ(fwd_pending.file, 1);
  EXPECT_EQ(fwd_pending.line, 2);
}

}  // namespace
}  // namespace talpo
