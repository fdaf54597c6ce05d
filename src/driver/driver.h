// Command line and pass driver: the top of the assembler. It owns the option
// switches, the source file list, the output names and streams, the pass
// number and the running line number; every other module reads them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace talpo {

// Option switches, 0 or 1. Set from the command line here and, all but
// opt_hex, by the "opt" directive; never reset between the passes.
extern uint16_t opt_list;     // write the listing file (default 1)
extern uint16_t opt_cycles;   // show cycle counts in the listing (0)
extern uint16_t opt_symbols;  // write the symbol table file (1)
extern uint16_t opt_xref;     // write the cross-reference file (0)
extern uint16_t opt_bin;      // write the binary image (0)
extern uint16_t opt_s19;      // write the Motorola S-record file (0)
extern uint16_t opt_hex;      // write the Intel HEX file (0)

// The source files in command-line order, their number, and the 1-based index
// of the one being read in the current pass.
extern std::vector<std::string> source_files;
extern int file_count;
extern int file_index;

// 1 or 2.
extern uint16_t pass_number;
// Lines delivered by the line reader in this pass, running on across files.
extern int32_t line_number;
// Set by the "end" directive: read no further line of the current file.
extern uint16_t end_seen;

// Output file names (base name of the first source file plus extension) and
// their streams; a stream is non-null only if its file was created.
extern std::string name_s19, name_hex, name_bin, name_lst, name_sym, name_crf;
extern FILE* s19_file;
extern FILE* hex_file;
extern FILE* bin_file;
extern FILE* lst_file;
extern FILE* sym_file;
extern FILE* crf_file;

// The version shown in the banner.
inline constexpr const char* TALPO_VERSION = "1.00.01";

// Runs the whole assembler on an argument vector and returns the exit status.
// Every module's state is reset on entry and every file is closed before it
// returns, so it can be called many times in one process.
int talpo_main(int argc, char** argv);

// Puts every module back into the state of a fresh process (talpo_main
// does this on entry; unit tests call it to start from a clean slate).
void reset_all_modules();

// The name of the source file being read, as written on the command line.
const char* current_source_name();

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

// Assembles the already opened source `fp` for the current pass.
void assemble_file(FILE* fp);

// The base name for the output files: `arg` cut at the first "." of its file
// name part (after the last "/"); an argument without "." there is taken whole.
std::string output_base_name(const std::string& arg);

}  // namespace talpo
