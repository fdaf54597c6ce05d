// Source line reader: hands the pass driver one line at a time, from the
// current source file or, while a macro runs, from its stored body; every line
// passes the macro processor on the way.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/text.h"

namespace talpo {

// Size of one raw line piece: 127 characters, the newline included, and a NUL.
constexpr int FNLINE_SIZE = 128;

// The source file that fetch reads while no macro body runs: the bytes that
// the driver read from it in pass 1, read again from the start in each pass.
extern text_cursor src_file;
// The source line piece that fetch read last and that getline does not
// deliver (the end of a file). A delivered line goes straight into the
// caller's buffer, saving a copy per line.
extern char fnline[FNLINE_SIZE];

// Makes `bytes` the source text that the next getline calls read, in the
// pass pass_number names (which sets firstpass for the whole pass). The first
// call of a run creates the macro-body file; failing that, the run stops
// with status 255.
void reader_set_source(std::string_view bytes);

// Copies the next line (after macro expansion) into `buf` and returns it, or
// returns null at the end of the current source file.
char* getline(char* buf);

// Reads the next line: while a macro runs, its body's next line, already
// expanded, into `buf` when it is sure to fit, else into expbuf (a body is
// laid out once per pattern of arguments, so expanding its lines is a few
// copies); else the next raw line of the source file, into `buf`. Null when the line ends the file (nothing read, or a first
// byte of 0 or 0xFF; the source piece read then is in fnline), and after the
// message of a body that runs past the end of the body file.
char* fetch(char* buf);

// The line, counted from 1 within the current source file as an editor
// counts it (the newlines before it), of the source line delivered last: a
// line from a running macro body gives the line that invoked the outermost
// macro, and a piece of a line longer than 127 characters the line it is
// part of. Counted on demand, from the last answer on, so that asking in
// reading order costs one pass over the file (1 before any line is read).
int32_t source_line_in_file();

// Back to the state of a fresh process.
void reader_reset();

}  // namespace talpo
