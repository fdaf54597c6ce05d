// The agreement of each fast path of the assembler with its plain twin, as
// checks that the unit tests and the fuzz target share. Each check gives the
// first difference it finds as a readable text, or the empty text while both
// agree. Nothing here uses the test framework: the fuzz target aborts on a
// difference where a test fails.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/line.h"

namespace talpo_test {

// `text` with every byte outside the printable ASCII range written as \xNN.
std::string shown(std::string_view text);

// The fields split_fields has just written (with the result `result`) against
// split_fields_plain of line_buffer, with the macro definition state of now.
std::string split_difference(uint16_t result);

// On the operand_field just split: operand_mode_read against
// operand_mode_plain; the number operand_mode_read reads itself, and the name
// whose end it notes for the evaluator, against eval_expr reading the operand
// afresh; and at every "$" of the operand, the number that
// read_hex_expression reads without the evaluator against eval_expr. Names
// are evaluated as in the current pass, so the forward-reference file must
// be open in pass 1.
std::string operand_difference();

// find_defn, the walk of the name trie, against find_defn_plain at `p` and
// at the word there cut short after each of its first bytes, and the end of
// each walk, which must lie within the word looked up.
std::string defn_lookup_difference(const char* p);

// The report order of the symbol table as it stands (symbols_by_name, the
// radix sort of name bytes) against symbols_by_name_plain (whole names
// compared): the first place where they differ.
std::string name_order_difference();

// A line the reader delivered, and what came of reading it.
struct read_line {
  std::string text;
  int32_t errors = 0;     // the error count once it was split: the reader's messages for it are in
  bool defining = false;  // a macro definition is open after it
  std::string places = {};  // where it was written, then its invocations' lines (places_of)
  bool operator==(const read_line&) const = default;
};

// The line numbers of one reading's places. line_of is asked once for each
// step from the offset asked before in the same file (it counts on from
// there, or from a checkpoint behind it) and checked against the plain
// count, which is made once a place; lines that many expansions repeat come
// back in steps already taken. After `steps_left` steps the plain counts
// alone answer, so that the checks of a reading stay within a few times
// the cost of reading it.
struct known_lines {
  struct step {
    uint32_t file, offset, before;
    bool operator==(const step&) const = default;
  };
  struct step_hash {
    size_t operator()(const step& s) const {
      return std::hash<uint64_t>{}((uint64_t{s.file} << 32 | s.offset) * 0x9E3779B97F4A7C15ull ^ s.before);
    }
  };
  std::unordered_set<step, step_hash> steps;         // the steps taken
  std::unordered_map<uint32_t, uint32_t> last_asked;  // by file
  std::unordered_map<uint64_t, uint32_t> plain;       // line_of_plain, by file (high half) and offset
  size_t steps_left = 4096;
};

// Where `line` was written and where each of its invocations' "!" lines
// was, innermost first, as "FILE:LINE < FILE:LINE ...", by line_of or the
// plain count (see known_lines).
std::string places_of(const talpo::delivered_line& line, known_lines& known);

// line_of against its plain twin line_of_plain at every place of `line`
// not met before; and for a line read from a source file, its text against
// the source text at its origin, carriage returns dropped.
std::string origin_difference(const talpo::delivered_line& line, known_lines& known);

// For a line read from a source file: source_piece_may_hold_macro, which
// lets the reader leave the definition store out, against its plain twin,
// whether the line's text holds "MACRO". The fast test may say true where
// the twin says false, never false where it says true.
std::string macro_search_difference(const talpo::delivered_line& line);

// What read_checked gave.
struct reading {
  std::vector<read_line> lines;          // every line delivered, pass 1 then pass 2
  std::vector<std::string> differences;  // the first few differences of the checks
  size_t fixed_lines = 0;                // statements whose fields came from their body line's layout
  size_t invocations = 0;                // lines that found a definition for their "!" word
  size_t macro_lines = 0;                // source lines whose text holds "MACRO"
  size_t macro_scans_left_out = 0;       // source lines of which source_piece_may_hold_macro said false
  known_lines places_met;                // for origin_difference and places_of
};

// Reads the programs of `sources` (the text of each source file) through
// getline in pass 1 and then in pass 2, as the driver does (the reader's
// errors reported, each line split) but without assembling a statement, in the working directory (which receives the two
// temporary files), every module reset first. Every delivered line is split
// and checked with macro_search_difference, split_difference,
// operand_difference (in pass 1), origin_difference and
// defn_lookup_difference at each of its words. A
// fatal stop ends the reading.
reading read_checked(const std::vector<std::string>& sources);

// The first line at which two readings differ, or the empty text.
std::string reading_difference(const reading& a, const reading& b);

// One whole run: its exit status, its console output and every file it left
// in the working directory, by name.
struct run_outcome {
  int status = -1;
  std::string console;
  std::map<std::string, std::string> files;
};

// Calls talpo_main with `args` (the arguments after the command name) in the
// working directory, its console going to a temporary file: the status and
// the console output, no files.
run_outcome call_talpo_main(const std::vector<std::string>& args);

// call_talpo_main, and the files: every file of the directory not named in
// `keep` (the sources) is removed first, so that only this run's are seen.
run_outcome run_in_place(const std::vector<std::string>& args, const std::set<std::string>& keep);

// The first difference between two outcomes: the status, the console or a file.
std::string outcome_difference(const run_outcome& a, const run_outcome& b);

}  // namespace talpo_test
