// Diagnostics: the five reporting routines through which every message of the
// assembler passes, the error count that becomes the exit status, and the
// checked close of a written file.
#pragma once

#include <cstdint>
#include <cstdio>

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

// Prints the source line, the position prefix ("file," when several files are
// assembled, then "line: ") and the message; counts one error.
void asm_error(const char* msg);

// Prints the position prefix and "Warning --- msg"; not counted.
void asm_warning(const char* msg);

// asm_warning for a statement met earlier: the prefix names source file
// `file` (1-based) and running line `line` instead of the current ones.
void asm_warning_at(int file, int32_t line, const char* msg);

// Prints msg and stops the run with status 255.
[[noreturn]] void fatal_error(const char* msg);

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
