// Command line and pass driver: the top of the assembler. It reads the command
// line, runs the two passes over the source files, creates and closes the
// output files and turns the outcome into the exit status. The state it
// writes (switches, pass and line position, file names and streams) lives in
// base/state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talpo {

// Runs the whole assembler on an argument vector and returns the exit status.
// Every module's state is reset on entry and every file is closed before it
// returns, so it can be called many times in one process.
int talpo_main(int argc, char** argv);

// Puts every module back into the state of a fresh process (talpo_main
// does this on entry; unit tests call it to start from a clean slate).
void reset_all_modules();

// The most bytes one source file may hold: 2^31 - 1, as many as the line
// count of a pass (a longer source, or one that never ends such as
// /dev/zero, stops the run with "Source too long: NAME holds more than
// 2147483647 bytes", status 255, before it fills the memory).
constexpr size_t DEFAULT_SOURCE_SIZE_LIMIT = 2147483647;

// Sets the limit above for the runs that follow and returns the one before.
// Not run state (reset_all_modules leaves it): the tests lower it to reach
// it cheaply. Programs use DEFAULT_SOURCE_SIZE_LIMIT.
size_t set_source_size_limit(size_t bytes);

// Prints "\nCross-assembler, 6502 microprocessor  v1.00.01\n".
void print_banner();

// Prints the usage text.
void print_usage();

// Defaults, output names from the first argument, and the forward-reference file.
void init_assembly(const char* first_arg);

// Resets what pass 2 must start afresh: location counter, local-label counter,
// emission buffers, forward-reference file position.
void reset_pass();

// Creates the output files whose switches are on; a failure is fatal.
void open_outputs();

// Assembles the source text `bytes` (one whole source file) for the current pass.
void assemble_file(std::string_view bytes);

// The base name for the output files: `arg` cut at the first "." of its file
// name part (after the last "/"); an argument without "." there is taken whole.
std::string output_base_name(const std::string& arg);

}  // namespace talpo
