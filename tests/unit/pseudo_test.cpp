// The directive handler's entry sequence and the limits of the conditional
// table, where a golden case cannot look inside.
#include <gtest/gtest.h>

#include <cstring>

#include "base/diag.h"
#include "directives/cond.h"
#include "directives/pseudo.h"
#include "expr/eval.h"
#include "expr/symtab.h"
#include "output/emit.h"
#include "output/listing.h"
#include "unit/fixture.h"

namespace talpo {
namespace {

using talpo_test::stdout_of;

class Pseudo : public talpo_test::clean_state {};

TEST_F(Pseudo, CodeOutOfRangeIsFatalAfterTheLabel) {
  std::strcpy(label_field, "here");
  location_counter = 0x1234;
  int status = 0;
  const std::string out = stdout_of([&] {
    try {
      do_pseudo(PSEUDO_COUNT);
    } catch (const fatal_stop& stop) {
      status = stop.status;
    }
  });
  EXPECT_EQ(out, "Pseudo error\n");
  EXPECT_EQ(status, EXIT_FATAL);
  EXPECT_EQ((*lookup_symbol("here")).value, 0x1234);
}

// The twentieth "if" stops the run with the nineteenth level innermost and
// nothing written past the table.
TEST_F(Pseudo, TwentiethLevelStopsBeforeWritingPastTheTable) {
  for (int i = 0; i < COND_LEVELS - 1; ++i) do_pseudo(PSEUDO_IF);
  EXPECT_EQ(cond_depth, COND_LEVELS - 1);
  bool stopped = false;
  const std::string out = stdout_of([&] {
    try {
      do_pseudo(PSEUDO_IF);
    } catch (const fatal_stop&) {
      stopped = true;  // caught here, so the capture of stdout ends
    }
  });
  EXPECT_TRUE(stopped);
  EXPECT_EQ(out, "if conditionals nested TOO DEEP\n");
  EXPECT_EQ(cond_depth, COND_LEVELS - 1);
}

// A skipped directive does nothing at all: no label, no flag, no bytes.
TEST_F(Pseudo, SkippedDirectiveLeavesEverythingAlone) {
  std::strcpy(operand_field, "0");
  set_scan_ptr(operand_field);
  do_pseudo(PSEUDO_IF);
  std::strcpy(label_field, "lab");
  std::strcpy(operand_field, "3");
  for (uint16_t code : {PSEUDO_RMB, PSEUDO_ZMB, PSEUDO_ORG, PSEUDO_EQU, PSEUDO_SET, PSEUDO_END}) {
    set_scan_ptr(operand_field);
    do_pseudo(code);
  }
  EXPECT_EQ(location_counter, 0);
  EXPECT_EQ(show_address, 0);
  EXPECT_EQ(end_seen, 0);
  EXPECT_TRUE(symbols.empty());
}

}  // namespace
}  // namespace talpo
