// Macro body layout: a body line laid out once into pieces (literal text,
// the place of an argument, the place of a local label) for one pattern of
// given arguments, so that expanding it is a few copies; and, by the
// splitter's rules (base/statement.h), the statement fields that its literal
// pieces foresee for every line it expands to.
//
// The module owns one switch, plain_body_expansion; the forms it fills are
// kept by the definitions (macro/defn).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/line.h"
#include "base/state.h"
#include "base/statement.h"
#include "macro/lists.h"

namespace talpo {

// A body is read back from the body file in lines of 127 characters and a
// NUL, as a source is read.
constexpr int BODY_PIECE_SIZE = 128;

// Expansion copies each piece in blocks of this many bytes, which may run
// past the piece's end by less than a block (COPY_PADDING stands behind
// every text copied from).
constexpr int EXPBUF_BLOCK = 16;
static_assert(COPY_PADDING >= EXPBUF_BLOCK);

// While set, no body line is laid out with short_pieces, so that every
// line is expanded by the general put_line: the twin against which the
// agreement tests and the fuzz target check put_short_line. Set only by
// them, around whole runs; it selects the code and is no state of a run, so
// reset_all_modules leaves it as it is.
extern bool plain_body_expansion;

// One piece of a laid-out body line: literal text, or the place of an
// argument or of a local label.
enum class seg_kind : uint8_t { text, arg, local };
struct body_seg {
  seg_kind kind = seg_kind::text;
  uint8_t slot = 0;   // the argument or local slot
  uint16_t len = 0;   // text: its length
  uint32_t off = 0;   // text: where it begins in body_form::text
};

// One laid-out body line: where its pieces are, and what expansion needs
// to know of it without a look at them.
//
// Its fields are foreseen (`fields`, see foreseen in base/statement.h)
// where its literal pieces fix them whatever the arguments hold: the label
// is literal text or one local label piece, the mnemonic word is literal
// text, and at most an argument's first byte decides where the operand
// begins (operand_arg: it must be no blank when run). All fields are
// foreseen when the operand runs to the line's closing newline, with no
// blank in its text pieces and at most one argument (operand_arg), which
// must be written without quotes when run. Behind a local label, the label
// and the operand are counted from the label's end.
struct body_line {
  static constexpr uint8_t NO_SLOT = 0xFF;
  foreseen_fields fields;
  // Its pieces are segs[seg_begin .. seg_begin + seg_count): text pieces
  // and the others alternate, beginning and ending with text (an empty one
  // where two others meet), so that expansion need not test their kinds.
  uint32_t seg_begin = 0;
  uint16_t seg_count = 0;
  // It has no text piece longer than SHORT_PIECE, and fits a statement
  // buffer with room for a last block of a copy when no argument or label
  // is longer either: each piece is one block copy.
  static constexpr size_t SHORT_PIECE = COPY_PADDING;
  bool short_pieces = false;
  // The line begins with a local label, label_slot's: the foreseen fields
  // lie further on by that label's length.
  bool local_label_first = false;
  uint8_t label_slot = 0;
  char first_byte = 0;     // its first byte as stored
  // Its literal pieces hold an "M". A line whose pieces and arguments hold
  // none cannot name "MACRO" (a local label has no "M"), so the search for
  // that word can be left out.
  bool holds_m = false;
  bool has_local = false;  // one of its pieces is a local label
  // all_but_operand_end: the argument whose first byte begins the operand;
  // all: the argument inside the operand. Else NO_SLOT.
  uint8_t operand_arg = NO_SLOT;
};

// A body laid out for one pattern of given arguments, so that running it is
// a few copies per line. The pattern matters because a parameter whose
// argument is missing vanishes and the search for names goes on behind it,
// which can find other names than a put-in argument would leave. Lines are
// laid out as runs first reach them, once for all runs with that pattern.
struct body_form {
  uint8_t given = 0;               // the pattern: bit i set, argument i given
  std::vector<body_seg> segs;      // the pieces of every line, in order
  std::vector<body_line> lines;    // the lines laid out so far, in order
  std::vector<source_position> origins;  // where each was written (the store sets it, for messages)
  uint32_t line_count = 0;         // lines.size(), kept for the test on every line run
  std::string text;                // the literal pieces, then COPY_PADDING NULs (or empty)
  size_t next_piece = 0;           // where the body's next line begins in the body file
  bool terminated = false;         // the body's terminator line has been met
};

// Appends `line`, laid out for `parm`, `local` and the pattern `given`, to
// `form` as its next line, with the fields it foresees. The names are looked
// for as expansion puts them in: at every position, parameters before
// locals and in slot order.
void lay_out_line(const char* line, const name_slots& parm, const name_slots& local,
                  uint8_t given, body_form& form);

// Lays out the next line of the body whose lines `form` holds, read from
// `body_file` (the bytes of the body file) at form.next_piece as a source
// is read; false at the body's terminator line (form.terminated is then
// set), and while the body file ends before it. Such a body (its terminator
// joined to a last line without newline) reads on into whatever the file
// later holds behind it.
bool lay_out_next_line(std::string_view body_file, const name_slots& parm, const name_slots& local,
                       body_form& form);

}  // namespace talpo
