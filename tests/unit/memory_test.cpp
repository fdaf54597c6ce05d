// The whole huge pages inside a table: the only part of it the kernel is
// asked to back with huge pages, never a byte outside it.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/memory.h"

namespace talpo {
namespace {

TEST(HugePagesInside, OnlyWholeAlignedPagesInsideTheRange) {
  constexpr uintptr_t A = uintptr_t{0x7f0000000000};  // a multiple of HUGE_PAGE
  constexpr uintptr_t H = HUGE_PAGE;
  struct case_ {
    uintptr_t at;
    size_t bytes;
    uintptr_t from, to;  // from == to: none
  };
  const case_ cases[] = {
      {A, H, A, A + H},                       // exactly one page
      {A, 3 * H, A, A + 3 * H},               // aligned at both ends
      {A, H - 1, A, A},                       // one byte short
      {A, 0, A, A},                           // nothing
      {A + 16, 4 * H, A + H, A + 4 * H},      // a malloc header before the table
      {A + 16, 2 * H - 16, A + H, A + 2 * H}, // the one whole page, ending with the range
      {A + 16, 2 * H - 17, A + H, A + H},     // one byte short of it: none
      {A + 16, 3 * H - 16, A + H, A + 3 * H}, // ends on a page boundary
      {A + 16, 3 * H - 17, A + H, A + 2 * H}, // one byte short of the second page
      {A + H - 1, H + 1, A + H, A + 2 * H},   // the first page starts one byte in
      {A + H - 1, H, A + H, A + H},           // then one byte short of it
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "at 0x" << c.at << ", 0x" << c.bytes << " bytes");
    const huge_span span = huge_pages_inside(c.at, c.bytes);
    if (c.from == c.to) {
      EXPECT_EQ(span.from, span.to);
      continue;
    }
    EXPECT_EQ(span.from, c.from);
    EXPECT_EQ(span.to, c.to);
    EXPECT_GE(span.from, c.at);
    EXPECT_LE(span.to, c.at + c.bytes);
  }
}

}  // namespace
}  // namespace talpo
