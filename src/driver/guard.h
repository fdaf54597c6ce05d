// Guards of a run against its surroundings: closed standard descriptors, a
// broken console pipe, interrupting signals, concurrent runs on one source,
// and files that are the same as another file of the run (a source, an
// output or a temporary file), so that no run can destroy a file or leave a
// truncated output behind.
//
// Owns: the names of the output files this run has created (fixed buffers the
// signal handler can read), the output streams opened over an old file
// without emptying it, the descriptor that holds the lock on the first
// source file, and the signal dispositions to restore when the run ends.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace talpo {

// Most output files one run creates: the driver's table of output kinds.
constexpr int MAX_OUTPUTS = 7;

// Most source files one run takes: their 1-based index is a 16-bit field of
// the forward-reference records.
constexpr size_t MAX_SOURCE_FILES = 65535;

// Gives standard output a static buffer, so that printing never allocates
// (the "Out of memory" path included). Call once, before anything is printed.
void use_static_console_buffer();

// Memory is set aside while the program starts, for the way out of an
// allocation failure. From this call on, the first failure releases it and
// throws bad_alloc, which then always finds the memory to be thrown, so the
// run ends with "Out of memory" (status 255) instead of an abort. False when
// memory already ran out while the program started: the caller stops at once.
bool arm_out_of_memory_path();

// Start of a run, before any file is opened: opens /dev/null on whichever of
// descriptors 0 to 2 is closed (so no file of the run lands on the console's
// descriptor), ignores SIGPIPE (console write errors are ignored), and makes
// SIGINT, SIGTERM and SIGHUP remove this run's output files before the
// process ends with that signal. Undone by guard_end_run.
void guard_begin_run();

// End of a run, after every file is closed: forgets the output files and
// restores the signal dispositions found by guard_begin_run (unless the
// process ends with the run, see below).
void guard_end_run();

// For main, whose process ends right after its one run: guard_end_run then
// leaves the dispositions as the run set them, which act as the restored
// ones would: with no output left to remove the handler ends the process by
// its signal's default action, and the console is flushed before.
void process_ends_with_run();

// Refuses a command line that cannot be assembled safely, before any file is
// created: more than MAX_SOURCE_FILES sources (status 1), or a source that is
// one of the temporary files of the working directory (status 255).
void check_sources(const std::vector<std::string>& sources);

// Takes an exclusive lock on the first source file, held until guard_end_run,
// so that runs on one source from different working directories (which
// write the same output files) wait for each other. Only a regular file is
// locked: a pipe or a FIFO is neither blocked on nor refused.
void lock_first_source(const std::string& name);

// The descriptor that holds the lock of lock_first_source, still at the
// start, with the file's status in `st`, when it is still the file at `name`
// (the name it was locked by): reading it reads what opening the name would.
// Else -1. Handed out once; it stays this module's, closed by guard_end_run.
int take_locked_first_source(const std::string& name, struct stat& st);

// Refuses (fatal, with "CREATE_FAILED: NAME is a source file" or "... is a
// temporary file") an output file that is the same file as a source or as
// one of the two open temporary files.
void refuse_clobbering(const std::string& output, const char* create_failed);

// fopen for an output file; a regular file it creates or replaces is
// remembered so that an interrupting signal removes it. Null on failure.
// An old plain file may be opened without being emptied (see guard.cpp):
// such a stream must be closed with finish_output.
FILE* create_output(const std::string& name, const char* mode);

// Closes an output stream of create_output (null: nothing to do) with
// close_checked, first cutting an old file opened without emptying after
// the bytes written. False, after "Can't write NAME: REASON", on a failure.
bool finish_output(FILE*& fp, const char* name);

// Back to the state of a fresh process: no lock held, no output remembered.
void guard_reset();

}  // namespace talpo
