// Instruction encoder: the class look-up finds every class of the mnemonic
// table and refuses every other mode mask.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "base/state.h"
#include "cpu6502/do65.h"
#include "cpu6502/mnemonics.h"
#include "expr/eval.h"
#include "output/emit.h"
#include "unit/fixture.h"

namespace talpo {
namespace {

class Encoder : public talpo_test::clean_state {
 protected:
  // Encodes `operand` with the row's opcode and mask; returns the bytes
  // emitted (pass 1 only counts them: the location counter's advance).
  int length_of(uint16_t opcode, uint16_t mode_mask, const char* operand) {
    std::strcpy(operand_field, operand);
    set_scan_ptr(operand_field);
    location_counter = 0x1000;
    do_op(opcode, mode_mask);
    return location_counter - 0x1000;
  }
};

TEST_F(Encoder, EveryMaskThatIsNoClassIsRefusedAndEmitsNothing) {
  std::set<uint16_t> class_masks;
  for (int i = 0; i < INSTRUCTION_COUNT; ++i) class_masks.insert(mnemonic_table[i].mode_mask);
  const std::string refusal =
      "SYSTEM ERROR: Undefined mnemonic class.\nSYSTEM ERROR: No process in DO65 ,do_op()\n";
  int refused = 0, emitted = 0;
  const std::string out = talpo_test::stdout_of([&] {
    for (uint32_t mask = 0; mask <= 0xFFFF; ++mask) {
      if (class_masks.count(static_cast<uint16_t>(mask))) continue;
      ++refused;
      emitted += length_of(0xEA, static_cast<uint16_t>(mask), "$12");
    }
  });
  EXPECT_EQ(emitted, 0);
  ASSERT_EQ(out.size(), refusal.size() * static_cast<size_t>(refused));
  for (size_t at = 0; at < out.size(); at += refusal.size())
    ASSERT_EQ(out.compare(at, refusal.size(), refusal), 0) << "at byte " << at;
}

TEST_F(Encoder, EveryClassOfTheTableIsFound) {
  for (int i = 0; i < INSTRUCTION_COUNT; ++i) {
    const mnemonic_entry& row = mnemonic_table[i];
    SCOPED_TRACE(row.name);
    const std::string out = talpo_test::stdout_of([&] { length_of(row.opcode, row.mode_mask, "$12"); });
    EXPECT_EQ(out.find("SYSTEM ERROR"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace talpo
