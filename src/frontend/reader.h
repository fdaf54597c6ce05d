// Source line reader: hands the pass driver one line at a time, from the
// current source file or, while a macro runs, from its stored body; every line
// passes the macro processor on the way. The reader is the one boundary of the
// macro road: what it learnt of a line travels with it (base/line.h), and
// nothing after it asks the macro processor anything.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/line.h"
#include "base/text.h"

namespace talpo {

// Size of one raw line piece: 127 characters, the newline included, and a NUL.
constexpr int FNLINE_SIZE = 128;

// The source file that getline reads while no macro body runs: the bytes
// that the driver read from it in pass 1, read again from the start in each
// pass.
extern text_cursor src_file;
// The source line piece that getline read last and did not deliver (the end
// of a file). A delivered line goes straight into the caller's buffer.
extern char fnline[FNLINE_SIZE];

// Makes `bytes` the source text that the next getline calls read, in the
// pass pass_number names (which sets firstpass for the whole pass), as
// source file file_index, from its line 1. The first call of a run creates
// the macro-body file; failing that, the run stops with status 255. The
// diagnostics follow the reader's record of the line read last
// (diag_follow_line).
void reader_set_source(std::string_view bytes);

// Copies the next line (after macro expansion) into `buf` and returns it
// with what the reader learnt of it: its text (in `buf`), whether it belongs
// to an open definition, the fields a body line's layout foresees, the
// errors found while reading it, where it was written and, for a body line,
// the invocation it comes from; null at the end of the current source file
// (`buf` untouched then). The record is the reader's and holds until the
// next call. A line from a running body is that body's next line, expanded.
// A line whose first byte is 0 or 0xFF ends the file, as does a body that
// runs past the end of the body file ("fetch():  fnfile returned NULL.",
// after which every running body is given up).
const delivered_line* getline(char* buf);

// False only if the source line getline delivered last holds no "MACRO"
// (case and all, up to its first NUL): the reader hands no other line to
// the definition store while no definition is open. Asked again, it answers
// the same; it may say true of a line that holds none (a word that begins
// in the piece and ends past it, bytes behind a NUL, a piece from which
// carriage returns or a 0x1A were dropped).
bool source_piece_may_hold_macro();
// Its plain twin, which the reader does not call: whether the text of the
// source line `line` holds "MACRO" as the definition store looks for it, so
// that handing the store only such lines is the same as handing it all.
bool source_piece_may_hold_macro_plain(const delivered_line& line);

// Reports the errors found while `line` was read (an expansion cut to fit
// the statement buffer, a definition inside an expansion) through
// asm_error, in the order found: the driver calls it once `line` is the
// current statement, counted and before it is split.
void report_line_errors(const delivered_line& line);

// Back to the state of a fresh process.
void reader_reset();

}  // namespace talpo
