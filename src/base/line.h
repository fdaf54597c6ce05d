// A line as the line reader delivers it: its text, and what the reader
// learnt of it on the way, where it was written included (as a position,
// base/lines.h). The record travels with the line from getline to the
// field splitter, the driver's statement loop and the diagnostics, so that
// nothing after the reader needs to know whether the line came from a
// source file or from a macro body. The module owns no state.
#pragma once

#include <cstdint>
#include <vector>

#include "base/lines.h"
#include "base/statement.h"

namespace talpo {

// A line can raise each of the reader's errors once: an expansion cut to
// fit, and a definition inside an expansion.
constexpr int MAX_LINE_ERRORS = 2;

// A running macro invocation, as the lines of its body see it: the name of
// the definition it runs; where its "!" line was written, which is a body
// line of `outer` when it stands in another macro's body (the one read
// last there, since an outer body reads on only once this one has ended),
// else a line of a source file; and where the lines of the body it runs
// were written, with how many it has read, so that the body line read last
// from it knows where it was written. The activations own these; a line
// refers to the one whose body it is.
struct expansion_site {
  const char* macro = nullptr;
  const expansion_site* outer = nullptr;  // null: the "!" line came from a source file
  source_position invoked_from;           // the "!" line of a source file
  const std::vector<source_position>* body_origins = nullptr;  // by body line, as far as known
  const uint32_t* lines_read = nullptr;

  // Where the body line read last from this invocation was written.
  source_position last_line_origin() const {
    const uint32_t k = *lines_read - 1;
    return k < body_origins->size() ? (*body_origins)[k] : source_position{};
  }

  // Where the "!" line was written.
  source_position invoked_at() const { return outer ? outer->last_line_origin() : invoked_from; }
};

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
  // The source file read now: its index, where its text begins in memory,
  // and where the source piece read last begins there (the line, if it was
  // read from the file).
  uint32_t source_file = 0;
  const char* source_text = nullptr;
  const char* source_piece = nullptr;
  // For a macro body line, the invocation whose body it is (the innermost
  // running one), which knows where that body line was written; null for a
  // line read from a source file.
  const expansion_site* expanded_from = nullptr;

  // Keeps the error `msg`, if any (null: none).
  void add_error(const char* msg) {
    if (msg && error_count < MAX_LINE_ERRORS) errors[error_count++] = msg;
  }

  // Where the source piece read last begins.
  source_position source_origin() const {
    return source_position{source_file, static_cast<uint32_t>(source_piece - source_text)};
  }

  // Where the line was written (where its piece begins, for a piece of a
  // longer line).
  source_position origin() const { return expanded_from ? expanded_from->last_line_origin() : source_origin(); }

  // Where the line stands in the source files: where it was written, or for
  // a macro body line the "!" line of the outermost running invocation.
  source_position place_in_source() const {
    const expansion_site* s = expanded_from;
    if (!s) return origin();
    while (s->outer) s = s->outer;
    return s->invoked_from;
  }
};

}  // namespace talpo
