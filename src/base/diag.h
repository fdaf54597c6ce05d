// Diagnostics: the five reporting routines through which every message of the
// assembler passes, the error count that becomes the exit status, and the
// checked close of a written file.
//
// Source errors and warnings have two forms. The dialect's, by default:
// an error prints the source line, then "12: message" ("b.asm,12: " with
// several sources; the running line number of the pass), a warning only
// "12: Warning --- message". With the switch gnu (opt_gnu), the form
// editors and CI tools read: "FILE:LINE: error: message" or "FILE:LINE:
// warning: message", FILE as on the command line and LINE within it as an
// editor counts (base/lines.h), an error's source line on the next line, and
// for a macro body line one "FILE:LINE: note: in expansion of macro NAME"
// per running invocation, innermost first. They name the line that the
// line reader read last, whose record the reader shows diag_follow_line.
//
// Owns: the error count, and the record of the line read last.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "base/line.h"

namespace talpo {

// Source errors reported so far; pass 2 runs only while it is 0 after pass 1.
// Only this module writes it (asm_error and count_error).
extern int32_t error_count;

// Exit statuses of a run.
constexpr int EXIT_USAGE = 1;         // no source file named: usage text printed
constexpr int EXIT_FATAL = 255;       // fatal_error, or an output file that could not be written
constexpr int EXIT_MAX_ERRORS = 254;  // the error count as a status is capped here
constexpr int EXIT_TOO_MANY_SOURCES = 1;  // more source files than a file index can number

// Thrown by fatal_error and caught by talpo_main, which closes every file and
// returns `status`; the assembler never calls exit() itself.
struct fatal_stop {
  int status;
};

// The line reader's record of the line it reads and delivers, which always
// describes the line read last; its origin and invocations are where the
// gnu form places every message (null: none, in the tests that call the
// handlers without the reader; the current file and running line then).
void diag_follow_line(const delivered_line* line);

// Prints the source line, the position prefix ("file," when several files are
// assembled, then "line: ") and the message; counts one error. In the gnu
// form: "FILE:LINE: error: msg", the source line (ended by a newline if it
// has none) and the notes of the macro invocations.
void asm_error(const char* msg);

// asm_error for a message about a name: `tag` and `name` and " -- " stand
// before the source line in the dialect's form ("SYMBOL: x -- " then the
// line, then "9: msg"), and before `msg` in the gnu form ("FILE:LINE: error:
// SYMBOL: x -- msg"), so that each message line begins with its place.
void asm_error_naming(const char* tag, std::string_view name, const char* msg);

// Prints the position prefix and "Warning --- msg"; not counted. In the gnu
// form: "FILE:LINE: warning: msg" and the notes, no source line (as the
// dialect's form shows none).
void asm_warning(const char* msg);

// asm_warning for a statement met earlier, in source file `file` (1-based):
// the dialect's form names its running line `line`, the gnu form its line
// `line_in_file` in that file, with no notes.
void asm_warning_at(int file, int32_t line, int32_t line_in_file, const char* msg);

// Prints msg and stops the run with status 255.
[[noreturn]] void fatal_error(const char* msg);

// fatal_error for a limit that the line read last exceeds (a nesting too
// deep): in the gnu form the message is that line's error, placed as
// asm_error places it (not counted), so that an editor shows the line.
[[noreturn]] void fatal_error_at_line(const char* msg);

// Prints an internal failure that should never happen; not counted.
void sys_error(const char* msg);

// Prints msg on the standard error stream; not counted.
void report_stderr(const char* msg);

// Counts one error that its caller has already printed in its own form.
void count_error();

// The exit status for the errors counted: their number, at most 254.
int error_status();

// Flushes and closes `fp`, if open, and sets it to null. A write error at any
// time on the stream is reported once, as "Can't write WHAT: REASON" (the
// reason when it is known); returns false then. `first_errno`, if not 0, is
// the errno of an earlier write that its caller saw fail: the reason shown.
bool close_checked(FILE*& fp, const char* what, int first_errno = 0);

// Back to the state of a fresh process.
void diag_reset();

}  // namespace talpo
