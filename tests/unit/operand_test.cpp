// Operand syntax: the mode that the text of an operand asks for.
#include <gtest/gtest.h>

#include <cstring>

#include "base/state.h"
#include "cpu6502/operand.h"
#include "expr/eval.h"

namespace talpo {
namespace {

// Every call overwrites the shared operand_field, so the scan pointer and value_ready are set
// afresh before the read; the text must fit the field.
uint16_t mode_of(const char* operand) {
  std::strcpy(operand_field, operand);
  set_scan_ptr(operand_field);
  value_ready = 0;
  return operand_mode_read();
}

// An x after a comma wins over y in either order, a blank ends the operand ("$12 ,x" gives
// MODE_ZP), and size plays no part: "$1234" gives MODE_ZP too.
TEST(OperandMode, FollowsTheSyntaxOfTheText) {
  struct {
    const char* text;
    uint16_t mode;
  } const cases[] = {
      {"#$12", MODE_IMM},      {"#'a,x", MODE_IMM},     {"a", MODE_ACC},          {"A", MODE_ACC},
      {"A ; x", MODE_ACC},     {"a\tz", MODE_ACC},      {"ab", MODE_ZP},          {"$1234", MODE_ZP},
      {"", MODE_ZP},           {"$12,x", MODE_ZPX},     {"$12,X", MODE_ZPX},      {"a,x", MODE_ZPX},
      {"$12,y", MODE_ZPY},     {"$12,Y", MODE_ZPY},     {"$12,y,x", MODE_ZPX},    {"$12,x,y", MODE_ZPX},
      {"$12,,y", MODE_ZPY},    {"$12,z", MODE_ZP},      {"$12 ,x", MODE_ZP},      {"$12\t,y", MODE_ZP},
      {"($12,x)", MODE_INDX},  {"($12),y", MODE_INDY},  {"($12)", MODE_IND},      {"($12),y,x", MODE_INDX},
      {"($12) ,x", MODE_IND},  {"(a,X)", MODE_INDX},
  };
  // The quotes keep an empty text visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(mode_of(c.text), c.mode) << '"' << c.text << '"';
}

}  // namespace
}  // namespace talpo
