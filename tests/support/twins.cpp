/*
 * Runs the assembler's fast routines and their plain counterparts on the same input and turns the
 * first mismatch into text. read_checked resets the modules and reads the sources in two passes,
 * sending every delivered line through check_line. The checks work on the assembler's own globals
 * (line_buffer, the split fields, the scan state), so they must run before the next line is
 * fetched, and the operand check must follow the split. The last functions capture whole runs, by
 * redirecting standard output and collecting files, and compare them.
 */
#include "support/twins.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "base/chars.h"
#include "base/diag.h"
#include "base/lines.h"
#include "base/state.h"
#include "cpu6502/operand.h"
#include "driver/driver.h"
#include "expr/eval.h"
#include "expr/fwdref.h"
#include "expr/symfile.h"
#include "expr/symtab.h"
#include "frontend/fields.h"
#include "frontend/reader.h"
#include "macro/defn.h"
#include "macro/expand.h"
#include "macro/names.h"

namespace talpo_test {

namespace fs = std::filesystem;
using namespace talpo;

std::string shown(std::string_view text) {
  std::string s;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // The backslash is escaped too, so an escape in the result cannot be confused with source
    // text: a newline becomes \x0A and a backslash \x5C.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      s += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      s += hex;
    }
  }
  return s;
}

namespace {

std::string in_quotes(std::string_view text) { return "\"" + shown(text) + "\""; }

// One field of the fast split against the same field of the plain one.
void compare_field(std::string& diff, const char* name, std::string_view fast, std::string_view plain) {
  // A difference already found is kept, so the order of the calls decides which one is reported.
  if (diff.empty() && fast != plain)
    diff = std::string(name) + " " + in_quotes(fast) + ", plain " + in_quotes(plain);
}

}  // namespace

std::string split_difference(uint16_t result) {
  // The plain split reads line_buffer and the definition state as they are now, so both must still
  // be as split_fields saw them.
  const plain_fields plain = split_fields_plain(line_buffer, defining != 0);
  std::string diff;
  if (result != plain.result)
    diff = "result " + std::to_string(result) + ", plain " + std::to_string(plain.result);
  compare_field(diff, "label", label_field, plain.label);
  compare_field(diff, "mnemonic", mnemonic_field, plain.mnemonic);
  compare_field(diff, "operand", operand_field, plain.operand);
  if (diff.empty() && mnemonic_key != plain.key)
    diff = "mnemonic key " + std::to_string(mnemonic_key) + ", plain " + std::to_string(plain.key);
  return diff.empty() ? diff : "split of " + in_quotes(line_buffer) + ": " + diff;
}

std::string name_order_difference() {
  const std::span<const symbol_entry* const> fast = symbols_by_name();
  const std::vector<const symbol_entry*> plain = symbols_by_name_plain();
  if (fast.size() != plain.size())
    return "name order of " + std::to_string(fast.size()) + " symbols, plain " + std::to_string(plain.size());
  // The sizes are equal here, so one index serves both. Entries are compared by address: two
  // different entries with the same name in swapped places count as a difference.
  for (size_t i = 0; i < fast.size(); ++i)
    if (fast[i] != plain[i])
      return "name order at " + std::to_string(i) + ": " + in_quotes(symbol_name(*fast[i])) + ", plain " +
             in_quotes(symbol_name(*plain[i]));
  return "";
}

namespace {

// What an expression left behind.
struct eval_state {
  uint16_t value, zp, abs;
  // Compared as an address, so two states are equal only if both evaluations scanned the same
  // buffer and stopped at the same byte.
  const char* end;
  bool operator==(const eval_state&) const = default;
};

eval_state eval_state_now() { return {expr_value, zp_hint, abs_forced, scan_ptr}; }

// eval_expr at `text` with no name noted.
eval_state plain_eval_at(const char* text) {
  forget_name_end();
  set_scan_ptr(text);
  eval_expr();
  return eval_state_now();
}

std::string state_text(const eval_state& s, const char* text) {
  return "value " + std::to_string(s.value) + " zp " + std::to_string(s.zp) + " abs " + std::to_string(s.abs) +
         " end +" + std::to_string(s.end - text);
}

std::string eval_difference(const char* what, const eval_state& fast, const eval_state& plain, const char* text) {
  if (fast == plain) return "";
  return std::string(what) + " of " + in_quotes(text) + ": " + state_text(fast, text) + ", eval_expr " +
         state_text(plain, text);
}

std::string mode_difference(const char* what, uint16_t fast, uint16_t plain) {
  if (fast == plain) return "";
  return std::string(what) + " of " + in_quotes(operand_field) + ": " + std::to_string(fast) + ", plain " +
         std::to_string(plain);
}

// The checks of operand_difference, which leaves the scan state as it found it.
std::string check_operand() {
  const char* const text = operand_field;
  const uint16_t plain = operand_mode_plain(text);
  // Clearing the noted name, the scan position and value_ready keeps anything left by an earlier
  // operand from being taken for this one's.
  forget_name_end();
  set_scan_ptr(text);
  value_ready = 0;
  std::string diff = mode_difference("operand_mode_read", operand_mode_read(), plain);
  if (!diff.empty()) return diff;
  if (value_ready) {
    // The fast result is copied out before plain_eval_at overwrites the same globals. value_ready
    // is cleared so that the number just read does not stand in for a fresh evaluation.
    const eval_state fast = eval_state_now();
    value_ready = 0;
    diff = eval_difference("the number operand_mode_read read", fast, plain_eval_at(text), text);
  } else if (starts_name(text[0])) {
    set_scan_ptr(text);  // the name's end is still noted
    eval_expr();
    const eval_state noted = eval_state_now();
    diff = eval_difference("the noted name", noted, plain_eval_at(text), text);
  }
  if (!diff.empty()) return diff;

  // Each "$" is tried, not just the first: "$12+$34" is checked at offsets 0 and 4. Where
  // read_hex_expression returns null there is nothing to compare.
  for (const char* p = text; (p = std::strchr(p, '$')); ++p) {
    uint16_t value;
    const char* end = read_hex_expression(p + 1, value);
    if (!end) continue;
    take_number(value, end);
    diff = eval_difference("the $ number read alone", eval_state_now(), plain_eval_at(p), p);
    if (!diff.empty()) return diff;
  }
  return "";
}

}  // namespace

std::string operand_difference() {
  // check_operand returns from several places with the scan state moved, so the state is reset
  // here, once for all of them.
  const std::string diff = check_operand();
  forget_name_end();
  set_scan_ptr(operand_field);
  value_ready = 0;
  return diff;
}

namespace {

std::string one_lookup_difference(const char* p) {
  const char* walked = nullptr;
  const defn* fast = find_defn(p, walked);
  const defn* plain = find_defn_plain(p);
  const auto name = [](const defn* d) { return d ? in_quotes(d->name) : std::string("none"); };
  if (fast != plain)
    return "find_defn at " + in_quotes(p) + ": " + name(fast) + ", the ordered walk " + name(plain);
  // The walk may end anywhere from p up to and including the word's end: for a three-byte word, p
  // to p + 3. The check applies even when both lookups agree.
  if (walked < p || walked > skip_word(p)) return "find_defn at " + in_quotes(p) + " walked out of the word";
  return "";
}

}  // namespace

std::string defn_lookup_difference(const char* p) {
  std::string diff = one_lookup_difference(p);
  // The word cut short at each of its bytes: walks that stop inside a name.
  constexpr size_t CUTS = 64;
  char cut[CUTS + 1];
  // For "ABC" this looks up "", "A" and "AB"; the whole word was checked above. n stays below
  // CUTS, so the copy and its terminator fit in the buffer.
  for (size_t n = 0; diff.empty() && n < CUTS && is_word_byte(p[n]); ++n) {
    std::memcpy(cut, p, n);
    cut[n] = '\0';
    diff = one_lookup_difference(cut);
  }
  return diff;
}

namespace {

// The line of `at`: by line_of, checked against line_of_plain (a
// difference goes to `diff`), for a step not taken before while steps are
// left; else the plain count.
uint32_t known_line(source_position at, known_lines& known, std::string* diff, const char* what) {
  // The file number fills the high 32 bits and the offset the low 32, so file 2, offset 5 has the
  // key 8589934597. The plain count is made only when the key is new.
  const auto [counted, not_counted] = known.plain.try_emplace(uint64_t{at.file} << 32 | at.offset, 0);
  if (not_counted) counted->second = line_of_plain(at);
  const uint32_t plain = counted->second;
  uint32_t& before = known.last_asked[at.file];
  // The step copies the earlier offset before the next line overwrites it through the reference; a
  // file not asked about yet starts at 0.
  const known_lines::step step{at.file, at.offset, before};
  before = at.offset;
  // A repeated step returns the plain count without using up the budget, and once the budget is
  // spent no further steps are stored.
  if (known.steps_left == 0 || !known.steps.insert(step).second) return plain;
  --known.steps_left;
  const uint32_t fast = line_of(at);
  // Without a diff the mismatch is not reported here, but the fast answer is still returned and so
  // ends up in the text of place_text.
  if (fast != plain && diff)
    *diff = std::string("line_of ") + what + " at offset " + std::to_string(at.offset) + " of file " +
            std::to_string(at.file) + ": " + std::to_string(fast) + ", the plain count " + std::to_string(plain);
  return fast;
}

std::string place_text(source_position at, known_lines& known) {
  return std::to_string(at.file) + ":" + std::to_string(known_line(at, known, nullptr, ""));
}

}  // namespace

std::string places_of(const delivered_line& line, known_lines& known) {
  std::string places = place_text(line.origin(), known);
  for (const expansion_site* s = line.expanded_from; s; s = s->outer)
    places += " < " + place_text(s->invoked_at(), known);
  return places;
}

std::string origin_difference(const delivered_line& line, known_lines& known) {
  std::string diff;
  known_line(line.origin(), known, &diff, "of a line");
  for (const expansion_site* s = line.expanded_from; diff.empty() && s; s = s->outer)
    known_line(s->invoked_at(), known, &diff, "of an invocation");
  // A line from an expansion stops here, because its text need not match the source at its origin.
  if (!diff.empty() || line.expanded_from) return diff;
  const char* raw = line.source_piece;
  for (uint32_t i = 0; i < line.length; ++i, ++raw) {
    while (*raw == '\r') ++raw;
    if (*raw != line.text[i])
      return "the source line " + in_quotes(std::string_view(line.text, line.length)) + " is not the text at its origin";
  }
  return "";
}

std::string macro_search_difference(const delivered_line& line) {
  // The plain scan runs last, only when the fast test has ruled the word out; a fast "yes" is
  // accepted whatever the text holds.
  if (line.expanded_from || source_piece_may_hold_macro() || !source_piece_may_hold_macro_plain(line)) return "";
  return "the source line " + in_quotes(std::string_view(line.text, line.length)) +
         " holds \"MACRO\", but source_piece_may_hold_macro says it cannot";
}

namespace {

constexpr size_t DIFFERENCES_KEPT = 20;

// The lines of a reading whose places are checked and kept: a few macros
// nested to the limit deliver hundreds of thousands of lines, each placed
// at every level of its expansion, which would make one reading cost
// seconds in the fuzz target.
constexpr size_t LINES_PLACED = 5000;

void note(reading& r, const std::string& diff) {
  if (!diff.empty() && r.differences.size() < DIFFERENCES_KEPT) r.differences.push_back(diff);
}

// The checks of one delivered line.
void check_line(reading& r, const delivered_line& line) {
  if (!line.expanded_from) {
    const bool holds = source_piece_may_hold_macro_plain(line);
    const bool may_hold = source_piece_may_hold_macro();
    r.macro_lines += holds;
    r.macro_scans_left_out += !may_hold;
    if (holds && !may_hold) note(r, macro_search_difference(line));
  }
  // This call writes the fields that the split and operand checks below read, so it has to come
  // before them.
  const uint16_t result = split_fields(line);
  if (line.fields && result) ++r.fixed_lines;
  note(r, split_difference(result));
  // The current line is not in r.lines yet, so the first 5000 lines of both passes together are
  // placed; read_pass uses the same condition.
  if (r.lines.size() < LINES_PLACED) note(r, origin_difference(line, r.places_met));
  if (result && pass_number == 1) note(r, operand_difference());
  for (const char* p = line_buffer; *p; ++p) {
    // Only the first byte of a word passes: in "LBL LDA #1" the lookups start at offsets 0, 4 and
    // 8.
    if (is_blank(*p) || (p > line_buffer && !is_blank(p[-1]))) continue;
    note(r, defn_lookup_difference(p));
  }
  const char* walked;
  if (line_buffer[0] == '!' && !defining && find_defn(skip_blanks(skip_word(line_buffer)), walked)) ++r.invocations;
}

void read_pass(const std::vector<std::string>& sources, reading& r) {
  line_number = 0;
  for (file_index = 1; file_index <= file_count; ++file_index) {
    reader_set_source(sources[static_cast<size_t>(file_index - 1)]);
    while (const delivered_line* got = getline(line_buffer)) {
      ++line_number;
      report_line_errors(*got);
      read_line line{line_buffer};
      check_line(r, *got);
      // Taken after check_line, so that errors raised while splitting are counted with this line.
      // If a check throws, the line is not recorded.
      line.errors = error_count;
      line.defining = defining != 0;
      if (r.lines.size() < LINES_PLACED) line.places = places_of(*got, r.places_met);
      r.lines.push_back(std::move(line));
    }
  }
}

}  // namespace

reading read_checked(const std::vector<std::string>& sources) {
  reading r;
  reset_all_modules();
  source_files.clear();
  for (size_t i = 0; i < sources.size(); ++i) source_files.push_back("src" + std::to_string(i + 1) + ".asm");
  file_count = static_cast<int>(sources.size());
  try {
    // The forward-reference file must exist before pass 1, where operands are already evaluated by
    // the checks.
    fwd_create();
    pass_number = 1;
    read_pass(sources, r);
    pass_number = 2;
    init_labelctr();
    read_pass(sources, r);
  } catch (const fatal_stop&) {
  } catch (const std::bad_alloc&) {
  }
  // Reached after a fatal stop or failed allocation as well, so the temporary files are closed and
  // the lines read so far are returned.
  close_fnfile();
  fwd_close();
  return r;
}

std::string reading_difference(const reading& a, const reading& b) {
  const auto line = [](const reading& r, size_t k) {
    if (k >= r.lines.size()) return std::string("(none)");
    const read_line& l = r.lines[k];
    return in_quotes(l.text) + ", " + std::to_string(l.errors) + " errors" + (l.defining ? ", defining" : "") +
           ", at " + l.places;
  };
  for (size_t k = 0; k < a.lines.size() || k < b.lines.size(); ++k) {
    if (k < a.lines.size() && k < b.lines.size() && a.lines[k] == b.lines[k]) continue;
    return "line " + std::to_string(k + 1) + ": " + line(a, k) + " and " + line(b, k);
  }
  return "";
}

run_outcome call_talpo_main(const std::vector<std::string>& args) {
  std::vector<std::string> store{"talpo"};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);

  run_outcome out;
  std::FILE* console = std::tmpfile();
  if (!console) return out;
  // Text the caller has buffered must go out before descriptor 1 is switched, or it would land in
  // the console file. The flush after the run likewise has to precede the switch back, or talpo's
  // last output would go to the real standard output.
  std::fflush(stdout);
  const int saved = dup(1);
  dup2(fileno(console), 1);
  out.status = talpo_main(static_cast<int>(store.size()), argv.data());
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);

  // Descriptor 1 shared its file offset with console, which now stands at the end of the output,
  // so reading has to start with a rewind.
  std::rewind(console);
  char block[4096];
  for (size_t n; (n = std::fread(block, 1, sizeof block, console)) > 0;) out.console.append(block, n);
  std::fclose(console);
  return out;
}

run_outcome run_in_place(const std::vector<std::string>& args, const std::set<std::string>& keep) {
  // This deletes everything in the current directory except the kept names, subdirectories
  // included, so the caller must already be in a directory meant for it.
  for (const auto& e : fs::directory_iterator(fs::current_path()))
    if (!keep.count(e.path().filename().string())) fs::remove_all(e.path());
  run_outcome out = call_talpo_main(args);
  for (const auto& e : fs::directory_iterator(fs::current_path())) {
    const std::string name = e.path().filename().string();
    if (keep.count(name) || !e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out.files[name] = bytes.str();
  }
  return out;
}

std::string outcome_difference(const run_outcome& a, const run_outcome& b) {
  if (a.status != b.status) return "status " + std::to_string(a.status) + " and " + std::to_string(b.status);
  if (a.console != b.console) return "console " + in_quotes(a.console) + " and " + in_quotes(b.console);
  for (const auto& [name, bytes] : a.files) {
    const auto other = b.files.find(name);
    if (other == b.files.end()) return name + " only in the first run";
    if (other->second != bytes) return name + ": " + in_quotes(bytes) + " and " + in_quotes(other->second);
  }
  // Names in both runs were compared above, so only those missing from the first remain to be
  // found.
  for (const auto& [name, bytes] : b.files)
    if (!a.files.count(name)) return name + " only in the second run";
  return "";
}

}  // namespace talpo_test
