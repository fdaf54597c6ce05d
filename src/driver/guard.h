// Guards of a run against its surroundings: closed standard descriptors, a
// broken console pipe, a file-size limit, signals that end the process,
// concurrent runs in one directory, on one source or on one output, and
// files that are the same as another file of the run (a source, an output,
// a temporary file or the console), so that no run can destroy a file or
// leave an output behind that passes for complete when it is not.
//
// Owns: the names of the output files this run has emptied (fixed buffers the
// signal handler can read), the descriptors that hold the locks on the
// working directory and on the first source file, the identities of the
// files an output must not be, and the signal dispositions to restore when
// the run ends.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace talpo {

// Most source files one run takes: their 1-based index is a 16-bit field of
// the forward-reference records.
constexpr size_t MAX_SOURCE_FILES = 65535;

// Most output files one run creates: room for every row of the driver's
// table of outputs (which checks that they fit).
constexpr size_t MAX_OUTPUT_FILES = 8;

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
// descriptor), ignores SIGPIPE (console write errors are ignored) and
// SIGXFSZ (a write past the file-size limit fails, and is reported, instead
// of killing the process), and makes every other signal that would end the
// process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGALRM, SIGVTALRM,
// SIGPROF, SIGUSR1, SIGUSR2) remove this run's output files before the
// process ends with that signal; one the caller ignores or handles itself
// is left as it is. No
// signal is ever blocked, so every wait of the run (a lock, a FIFO) can be
// interrupted. Undone by guard_end_run.
void guard_begin_run();

// Async-signal-safe: removes the output files this run has emptied, for a
// handler that ends the process (see sources.cpp).
void remove_outputs_from_handler();

// End of a run, after every file is closed: releases the locks, forgets the
// output files and restores the signal dispositions found by
// guard_begin_run (unless the process ends with the run, see below).
void guard_end_run();

// For main, whose process ends right after its one run: guard_end_run then
// leaves the dispositions as the run set them, which act as the restored
// ones would: with no output left to remove the handler ends the process by
// its signal's default action, and the console is flushed before.
void process_ends_with_run();

// Takes an exclusive lock on the working directory (on the directory itself,
// not on a file in it), held until guard_end_run: runs in one directory,
// which share its two temporary files, follow each other. The first lock of
// a run, taken while it holds no other. Fatal (255) when the directory
// cannot be opened or locked.
void lock_working_directory();

// Refuses a command line that cannot be assembled safely, before any file is
// created: more than MAX_SOURCE_FILES sources (status 1), or a source that is
// one of the temporary files of the working directory (status 255).
void check_sources(const std::vector<std::string>& sources);

// Takes an exclusive lock on the first source file, after the lock on the
// working directory, so that a run waits while another process (a run from
// another directory, an editor, `flock`) holds one. Released by
// release_first_source before any output is locked. Only a regular file is
// locked: a pipe or a FIFO is neither blocked on nor refused.
void lock_first_source(const std::string& name);

// The descriptor that holds the lock of lock_first_source, still at the
// start, with the file's status in `st`, when it is still the file at `name`
// (the name it was locked by): reading it reads what opening the name would.
// Else -1. Handed out once; it stays this module's.
int take_locked_first_source(const std::string& name, struct stat& st);

// Releases the lock on the first source (pass 1 has read it). A run that
// waits for an output holds no lock on a source, so two runs each of whose
// source is an output of the other cannot wait for each other for ever.
void release_first_source();

// Opens an output file and empties it: open (creating it), refuse it when it
// is the same file as a source, a temporary file, the console or an output
// opened before (fatal: "CREATE_FAILED: NAME is a source file", "... is a
// temporary file", "... is the console", "... is also OTHER"), take an
// exclusive lock on it (waiting for another run that holds it), empty it
// (a plain file of this user with one link and nothing but its mode and
// group to keep is replaced by a new empty file with that mode and group,
// locked before the old one's lock goes), and remember it so that a signal
// removes it. Call in the fixed order of the output table, so that two runs
// that share outputs cannot each wait for the other. Null when the file
// cannot be opened.
FILE* create_output(const std::string& name, const char* mode, const char* create_failed);

// Back to the state of a fresh process: no lock held, no output remembered.
void guard_reset();

}  // namespace talpo
