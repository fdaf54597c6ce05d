// The process-wide assembly state that every part of the assembler reads:
// the option switches, the pass and line position, the source and output
// files, the current line and its fields, and the per-statement values.
//
// Each variable names the one module that writes it. A module that must
// change a variable it does not write calls the setter below it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace talpo {

// The version shown in the banner.
inline constexpr const char* TALPO_VERSION = "1.00.01";

// ---- Option switches: 0 or 1, never reset between the passes.
// Set from the command line (driver) and, all but opt_hex, by "opt"
// (directives), both through set_option.
extern uint16_t opt_list;     // write the listing file (default 1)
extern uint16_t opt_cycles;   // show cycle counts in the listing (0)
extern uint16_t opt_symbols;  // write the symbol table file (1)
extern uint16_t opt_xref;     // write the cross-reference file (0)
extern uint16_t opt_bin;      // write the binary image (0)
extern uint16_t opt_s19;      // write the Motorola S-record file (0)
extern uint16_t opt_hex;      // write the Intel HEX file (0)
// talpo's own switches, beyond the dialect: set by the command line only
// ("opt" has no keyword for them).
extern uint16_t opt_map;      // write the memory map file (0)
extern uint16_t opt_gnu;      // messages in the form FILE:LINE: error: MESSAGE (0; base/diag.h)

// Sets one of the switches above to `value`.
void set_option(uint16_t& flag, uint16_t value);

// ---- Pass and position, written by the driver.
extern uint16_t pass_number;                  // 1 or 2
extern int32_t line_number;                   // lines delivered in this pass, across files
extern std::vector<std::string> source_files;  // as written on the command line
extern int file_count;                        // number of source files
extern int file_index;                        // 1-based index of the file being read

// The name of the source file of 1-based index `index`, as written on the
// command line ("" for no such file).
const char* source_name(int index);

// The name of the source file being read, as written on the command line.
const char* current_source_name();

// ---- Output files, created and closed by the driver; a stream is non-null
// only while its file exists. The other modules write records into them.
extern std::string name_s19, name_hex, name_bin, name_lst, name_sym, name_crf, name_map;
extern FILE* s19_file;
extern FILE* hex_file;
extern FILE* bin_file;
extern FILE* lst_file;
extern FILE* sym_file;
extern FILE* crf_file;
extern FILE* map_file;

// ---- The current line. line_buffer is filled by the line reader (getline),
// the three fields by split_fields (frontend).
constexpr int LINE_BUFFER_SIZE = 129;  // the line, normally ending in "\n", and a NUL
constexpr int MNEMONIC_CHARS = 6;      // longer mnemonic words are cut and match nothing
extern char line_buffer[LINE_BUFFER_SIZE];
extern char label_field[LINE_BUFFER_SIZE + 1];  // first word without one ":"; kept whole
extern char mnemonic_field[MNEMONIC_CHARS + 1];  // second word, lower case
extern char operand_field[LINE_BUFFER_SIZE + 1];  // the rest up to the comment

// 1 while pass 1 runs; written by the line reader on every getline call.
// The macro store records definitions only while it is 1.
extern uint16_t firstpass;

// ---- Per-statement values, through the setters.
// location_counter at the start of the statement: the value of "*" and the
// address the listing shows. Set by dispatch; "org", "equ", "set" and "end"
// overwrite it.
extern uint16_t stmt_address;
void set_stmt_address(uint16_t value);

// Cycle count of the current instruction: set first by dispatch when cycle
// counts are on, raised by the encoder, cleared by the driver after each line.
extern int16_t stmt_cycles;
void set_stmt_cycles(int16_t value);
void add_stmt_cycles(int16_t extra);

// Set by "end": the driver reads no further line of the current file; the
// driver clears it when a file begins.
extern uint16_t end_seen;
void set_end_seen(uint16_t value);

// Back to the state of a fresh process.
void state_reset();

}  // namespace talpo
