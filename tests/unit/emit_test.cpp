// Object records: every byte of pass 2 reaches the S-record, HEX and binary
// files in records of at most 16 consecutive bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "directives/pseudo.h"
#include "base/state.h"
#include "driver/driver.h"
#include "output/emit.h"
#include "support/run.h"

namespace talpo {
namespace {

class ObjectRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_all_modules();
    pass_number = 2;
    opt_s19 = opt_hex = opt_bin = 1;
    s19_file = talpo_test::temp_stream();
    hex_file = talpo_test::temp_stream();
    bin_file = talpo_test::temp_stream();
  }
  void TearDown() override {
    for (FILE** f : {&s19_file, &hex_file, &bin_file}) {
      std::fclose(*f);
      *f = nullptr;
    }
  }
  // Places the next bytes at `address`, as "org" does.
  void origin(uint16_t address) {
    location_counter = address;
    flush_record();
  }
  void emit(const std::vector<uint16_t>& bytes) {
    for (uint16_t b : bytes) emit_byte(b);
  }
  std::string s19() { return talpo_test::stream_contents(s19_file); }
  std::string hex() { return talpo_test::stream_contents(hex_file); }
  std::string bin() { return talpo_test::stream_contents(bin_file); }
};

// The bytes of `count` jumps (jmp $8040, jmp $8141, ...), three bytes each.
std::vector<uint16_t> jumps(int count) {
  std::vector<uint16_t> bytes;
  for (int k = 0; k < count; ++k) bytes.insert(bytes.end(), {0x4C, uint16_t(0x40 + k), uint16_t(0x80 + k)});
  return bytes;
}

// The bytes 0, 1, ... n - 1.
std::vector<uint16_t> counting(int n) {
  std::vector<uint16_t> bytes;
  for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint16_t>(i));
  return bytes;
}

TEST_F(ObjectRecords, ConsecutiveBytesMakeRecordsOfAtMostSixteen) {
  struct row {
    uint16_t address;
    std::vector<uint16_t> bytes;
    std::string s19, hex;  // the records, one per line
  };
  std::vector<uint16_t> thirty_five = jumps(11);
  thirty_five.insert(thirty_five.end(), {0x38, 0xD8});
  const row rows[] = {
      {0x1000, {0xA9, 0x01}, "S1051000A90140\n", ":02100000A90144\n"},
      {0xC000, {0xA9, 0x01, 0x8D, 0x00, 0x02}, "S108C000A9018D0002FE\n", ":05C00000A9018D000202\n"},
      // Exactly one full record: no empty record after it.
      {0x2000,
       {0xAD, 0x00, 0x01, 0xAD, 0x02, 0x03, 0xAD, 0x04, 0x05, 0xAD, 0x06, 0x07, 0xAD, 0x08, 0x09, 0x00},
       "S1132000AD0001AD0203AD0405AD0607AD0809003E\n",
       ":10200000AD0001AD0203AD0405AD0607AD08090042\n"},
      {0x1000, counting(20),
       "S1131000000102030405060708090A0B0C0D0E0F64\n"
       "S10710101011121392\n",
       ":10100000000102030405060708090A0B0C0D0E0F68\n"
       ":041010001011121396\n"},
      {0x8000, thirty_five,
       "S11380004C40804C41814C42824C43834C44844CD0\n"
       "S113801045854C46864C47874C48884C49894C4A90\n"
       "S10680208A38D8BF\n",
       ":108000004C40804C41814C42824C43834C44844CD4\n"
       ":1080100045854C46864C47874C48884C49894C4A94\n"
       ":038020008A38D8C3\n"},
  };
  for (const row& r : rows) {
    origin(r.address);
    emit(r.bytes);
    flush_record();
    const std::string where = std::to_string(r.bytes.size()) + " bytes at " + std::to_string(r.address);
    EXPECT_EQ(s19(), r.s19) << where;
    EXPECT_EQ(hex(), r.hex) << where;
    EXPECT_EQ(bin(), std::string(r.bytes.begin(), r.bytes.end())) << where;
    TearDown();  // fresh files and state for the next row
    SetUp();
  }
}

TEST_F(ObjectRecords, OnlyTheLowByteOfEachValueIsWritten) {
  // emit_word gives low byte first; values above 255 keep their low byte.
  emit_word(0x1234);
  emit_byte(0xFF41);
  flush_record();
  EXPECT_EQ(bin(), "\x34\x12\x41");
}

TEST_F(ObjectRecords, ReservedStorageSplitsRecordsButNotTheBinaryImage) {
  origin(0x1000);
  emit({1, 2, 3});
  location_counter = static_cast<uint16_t>(location_counter + 5);  // rmb 5
  flush_record();
  emit({4, 5});
  flush_record();
  EXPECT_EQ(s19(), "S1061000010203E3\nS10510080405D9\n");
  EXPECT_EQ(hex(), ":03100000010203E7\n:021008000405DD\n");
  EXPECT_EQ(bin(), std::string("\x01\x02\x03\x04\x05"));
}

TEST_F(ObjectRecords, NothingEmittedMeansNoDataRecord) {
  origin(0x2000);
  flush_record();
  EXPECT_EQ(s19(), "");
  EXPECT_EQ(hex(), "");
  EXPECT_EQ(bin(), "");
}

TEST_F(ObjectRecords, EndRecords) {
  write_end_records();
  EXPECT_EQ(s19(), "S9030000FC\n");
  EXPECT_EQ(hex(), ":00000001FF\n");

  SetUp();
  start_address = 0x1000;  // "end $1000"
  write_end_records();
  EXPECT_EQ(s19(), "S9030000FC\n");  // the S9 record never carries the start address
  EXPECT_EQ(hex(), ":00100001EF\n");
}

TEST_F(ObjectRecords, SwitchOffOrMissingFileWritesNothing) {
  opt_hex = 0;
  std::fclose(bin_file);
  bin_file = nullptr;  // "opt bin" met only in pass 2: no file was created
  emit({0xEA});
  flush_record();
  write_end_records();
  EXPECT_EQ(hex(), "");
  EXPECT_EQ(s19(), "S1040000EA11\nS9030000FC\n");
  bin_file = talpo_test::temp_stream();
}

TEST_F(ObjectRecords, LocationCounterWrapsAndTheRecordKeepsItsStartAddress) {
  origin(0xFFFE);
  emit({1, 2, 3});
  EXPECT_EQ(location_counter, 0x0001);
  flush_record();
  EXPECT_EQ(s19(), "S106FFFE010203F6\n");
}

TEST(Emission, PassOneOnlyCounts) {
  reset_all_modules();
  pass_number = 1;
  emit_byte(0xA9);
  emit_word(0x1234);
  EXPECT_EQ(location_counter, 3);
  EXPECT_EQ(obj_count, 0);
  EXPECT_EQ(list_count, 0);
}

TEST(Emission, ListingKeepsTheFirst132BytesOfAStatement) {
  reset_all_modules();
  pass_number = 2;
  for (int i = 0; i < 200; ++i) emit_byte(static_cast<uint16_t>(i));
  EXPECT_EQ(list_count, LIST_BYTES_MAX);
  EXPECT_EQ(list_bytes[131], 131);
  EXPECT_EQ(location_counter, 200);
}

// emit_two and emit_three store an instruction's bytes at once where they
// fit, and byte by byte where they do not: at every place in the record
// (a full record is written between two bytes of an instruction) and near
// the end of the listing line, in both passes, they leave everything as
// emit_byte of each byte does, the records written included.
TEST(Emission, InstructionBytesAtOnceAsByteByByte) {
  struct outcome {
    std::string s19;
    uint16_t location, obj_count, list_count;
    std::vector<uint16_t> list, obj;
  };
  const auto run = [](uint16_t pass, int before, int listed, int size, bool at_once) {
    reset_all_modules();
    pass_number = pass;
    opt_s19 = 1;
    s19_file = talpo_test::temp_stream();
    location_counter = 0xFFF0;  // the instruction may wrap the counter too
    flush_record();
    for (int i = 0; i < before; ++i) emit_byte(static_cast<uint16_t>(0x10 + i));
    list_count = static_cast<uint16_t>(listed);
    const uint16_t opcode = 0x1AD, operand = 0xBEEF;  // bits above the low byte are dropped
    if (at_once && size == 2) emit_two(opcode, operand);
    if (at_once && size == 3) emit_three(opcode, operand);
    if (!at_once) {
      emit_byte(lo_byte(opcode));
      emit_byte(lo_byte(operand));
      if (size == 3) emit_byte(hi_byte(operand));
    }
    outcome o{talpo_test::stream_contents(s19_file), location_counter, obj_count, list_count, {}, {}};
    o.list.assign(list_bytes, list_bytes + list_count);
    o.obj.assign(obj_bytes, obj_bytes + obj_count);
    std::fclose(s19_file);
    s19_file = nullptr;
    return o;
  };
  for (uint16_t pass : {1, 2})
    for (int size : {2, 3})
      for (int before = 0; before < OBJ_RECORD_MAX; ++before)
        for (int listed : {0, LIST_BYTES_MAX - 4, LIST_BYTES_MAX - 3, LIST_BYTES_MAX - 2, LIST_BYTES_MAX - 1,
                           LIST_BYTES_MAX}) {
          SCOPED_TRACE(testing::Message() << "pass " << pass << ", " << size << " bytes after " << before
                                          << " in the record, listing at " << listed);
          const outcome a = run(pass, before, listed, size, true), b = run(pass, before, listed, size, false);
          EXPECT_EQ(a.s19, b.s19);
          EXPECT_EQ(a.location, b.location);
          EXPECT_EQ(a.obj_count, b.obj_count);
          EXPECT_EQ(a.list_count, b.list_count);
          EXPECT_EQ(a.list, b.list);
          EXPECT_EQ(a.obj, b.obj);
        }
}

}  // namespace
}  // namespace talpo
