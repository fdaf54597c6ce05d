// A line as the line reader delivers it: its text, and what the reader
// learnt of it on the way. The record travels with the line from getline to
// the field splitter and the driver's statement loop, so that nothing after
// the reader needs to know whether the line came from a source file or from
// a macro body; further facts about a line (where it comes from) belong here
// too. The module owns no state.
#pragma once

#include <cstdint>

#include "base/statement.h"

namespace talpo {

// A line can raise each of the reader's errors once: an expansion cut to
// fit, and a definition inside an expansion.
constexpr int MAX_LINE_ERRORS = 2;

struct delivered_line {
  // The line, NUL-terminated, in the buffer given to getline; null when the
  // current source file has ended.
  char* text = nullptr;
  // The bytes before the NUL the reader put behind the line (a source line
  // may hold a NUL byte of its own, which ends it for the splitter).
  uint32_t length = 0;
  // A line of an open macro definition, from its MACRO line up to, not
  // including, its ENDM line: listed, not assembled.
  bool in_definition = false;
  // The errors found while the line was read, reported once it is the
  // current statement (report_line_errors in frontend/reader).
  uint8_t error_count = 0;
  const char* errors[MAX_LINE_ERRORS] = {};
  // The fields of a macro body line that its layout foresees, or null (they
  // live with the body's layout, until the next line is read). Its
  // label and operand lie `fields_shift` bytes further on in the line than
  // the layout counted them (the length of a local label the line begins with).
  const foreseen_fields* fields = nullptr;
  uint8_t fields_shift = 0;

  // Keeps the error `msg`, if any (null: none).
  void add_error(const char* msg) {
    if (msg && error_count < MAX_LINE_ERRORS) errors[error_count++] = msg;
  }
};

}  // namespace talpo
