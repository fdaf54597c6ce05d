// Every fast path against its plain twin, on many generated inputs: the field
// splitter (window, word scans, fixed fields of body lines) against
// split_fields_plain, the mode scan and the "$" numbers read without the
// evaluator against operand_mode_plain and eval_expr, the single reading of
// an indexed operand against two readings, put_short_line against put_line,
// and the macro-name trie against the ordered walk of the definitions. The
// comparisons are those of tests/support/twins.h, which the fuzz target runs
// on every input too. Each generator starts from a fixed value: every run sees the same inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/chars.h"
#include "base/lines.h"
#include "base/state.h"
#include "base/text.h"
#include "cpu6502/operand.h"
#include "expr/eval.h"
#include "expr/symfile.h"
#include "expr/symtab.h"
#include "frontend/fields.h"
#include "frontend/reader.h"
#include "macro/defn.h"
#include "support/twins.h"
#include "unit/fixture.h"

namespace talpo {
namespace {

// splitmix64: the same numbers on every platform, which the distributions of
// <random> do not promise.
class generator {
 public:
  explicit generator(uint64_t start) : state_(start) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
  size_t between(size_t lo, size_t hi) { return lo + below(hi - lo + 1); }
  bool percent(size_t p) { return below(100) < p; }
  char from(std::string_view chars) { return chars[below(chars.size())]; }
  template <class T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }
  std::string text(size_t n, std::string_view chars) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += from(chars);
    return s;
  }

 private:
  uint64_t state_;
};

// Stops a loop over generated inputs after a few reported differences.
constexpr size_t DIFFERENCES_SHOWN = 5;

// ---- The field splitter

constexpr std::string_view NAME_CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.$?";
constexpr std::string_view ODD_BYTES = "\x01\x7f\x80\xff\r\x0b;:!.,#";
constexpr std::string_view OPERAND_CHARS = "abcXYZ019$#%@'\"()<>+-*/&|^,;:xy";

// A run of 1 to `most` blanks: spaces, tabs or both.
std::string blanks(generator& g, size_t most) {
  const size_t n = g.between(1, most);
  switch (g.below(3)) {
    case 0: return std::string(n, ' ');
    case 1: return std::string(n, '\t');
    default: return g.text(n, " \t");
  }
}

std::string label_word(generator& g) {
  std::string s = g.text(g.between(1, 40), NAME_CHARS);
  if (g.percent(10)) s[g.below(s.size())] = g.from(ODD_BYTES);
  if (g.percent(15)) s += g.percent(70) ? ":" : "::";
  return s;
}

std::string mnemonic_word(generator& g) {
  if (g.percent(8)) return ";" + g.text(g.below(8), NAME_CHARS);
  std::string s = g.text(g.between(1, 10), "ldaLDAstxSTXnopNOPfcbeqzw");
  if (g.percent(5)) s[g.below(s.size())] = g.from(ODD_BYTES);
  return s;
}

// An operand with blanks inside, and a comment or something that looks like one.
std::string operand_and_comment(generator& g) {
  std::string s;
  const size_t pieces = g.between(1, 4);
  for (size_t i = 0; i < pieces; ++i) {
    if (i > 0) s += g.percent(50) ? " " : blanks(g, 3);
    s += g.text(g.between(1, 20), OPERAND_CHARS);
  }
  static const char* const comments[] = {" ; note", "\t;", " ;", "  ; two", " ;x", " ;;x", "\t;\tx", " ;,y",
                                         " ;*", ";x", " ;]", " ;-", " ;+", "\t;x ; y", " ; ;"};
  if (g.percent(40)) {
    s += g.pick(comments);
  } else if (g.percent(30)) {
    // A trailing comment in its column, after a long run of blanks; or a
    // ";" there that begins none.
    static const char* const after_run[] = {"; note", ";", ";x", ";;", ";\t", ";,y", "x ; y"};
    s += blanks(g, 40) + g.pick(after_run);
  }
  return s;
}

// One statement line as a source file could hold it, maybe longer than a
// piece; the blanks before its operand often end it near byte 32.
std::string statement_line(generator& g) {
  switch (g.below(40)) {
    case 0: return ";" + g.text(g.below(30), OPERAND_CHARS) + "\n";
    case 1: return "!" + blanks(g, 3) + g.text(g.below(20), NAME_CHARS) + "\n";
    case 2: return "\n";
    case 3: return "." + g.text(g.below(40), " \tab.;1") + (g.percent(50) ? "\n" : "");
    default: break;
  }
  std::string s;
  if (g.percent(10)) s = "." + g.text(19, "0123456789 .-");  // a sequence field
  s += g.percent(35) ? blanks(g, 40) : label_word(g) + blanks(g, 40);
  if (g.percent(5)) return s + (g.percent(50) ? "\n" : "");
  s += mnemonic_word(g);
  if (g.percent(8)) return s + "\n";
  const size_t column = s[0] == '.' ? s.size() - 20 : s.size();
  if (g.percent(40) && column < 40) {
    const size_t operand_at = g.between(std::max<size_t>(28, column + 1), 40);
    s += std::string(operand_at - column, g.percent(50) ? ' ' : '\t');
  } else {
    s += blanks(g, 40);
  }
  s += operand_and_comment(g);
  if (g.percent(5)) s += blanks(g, 5);
  if (g.percent(2)) s[g.below(s.size())] = '\0';  // read like any other byte; the line ends there
  return s + (g.percent(92) ? "\n" : "");
}

// Where the operand of a labelled line (not a "." line) begins, by the plain
// rule; 0 for other lines.
size_t labelled_operand_start(const char* line) {
  if (line[0] == '.' || is_field_word_end(line[0]) || line[0] == ';' || line[0] == '!') return 0;
  const char* p = line;
  while (!is_field_word_end(*p)) ++p;
  p = skip_blanks(p);
  while (!is_field_word_end(*p)) ++p;
  return static_cast<size_t>(skip_blanks(p) - line);
}

using Twins = talpo_test::clean_state;

// Labels of 0 to 40 bytes, runs of 1 to 40 blanks and tabs, operands that
// begin before, at and after byte 32, comments and things that look like
// them, "." lines, ":" labels, control bytes and NULs, lines longer than a
// piece (read in pieces of 127 as the reader reads them, over the stale
// bytes of the line before), whole lines of 128 bytes as an expansion can
// be, and lines of an open definition.
TEST_F(Twins, FieldSplitterAgreesWithThePlainSplitOnGeneratedLines) {
  generator g(17);
  size_t shown = 0;
  size_t lines = 0, operands_past_32 = 0, operands_at_32 = 0;
  const auto split_and_compare = [&] {
    ++lines;
    const size_t at = labelled_operand_start(line_buffer);
    operands_past_32 += at > 32 && line_buffer[32] != '\0';
    operands_at_32 += at == 32;
    const std::string diff = talpo_test::split_difference(split_fields(talpo_test::line_in_buffer(defining != 0)));
    if (!diff.empty() && shown++ < DIFFERENCES_SHOWN) ADD_FAILURE() << diff;
  };
  for (int i = 0; i < 200000 && shown < DIFFERENCES_SHOWN; ++i) {
    defining = g.percent(3) ? 1 : 0;
    const std::string line = statement_line(g);
    if (g.percent(5)) {
      // Stale bytes of no line at all behind the NUL.
      for (char& c : line_buffer) c = static_cast<char>(g.below(256));
    }
    if (g.percent(10)) {
      // A whole line as long as an expansion can be.
      const std::string whole = (line + std::string(LINE_BUFFER_SIZE, 'w')).substr(0, g.between(1, LINE_BUFFER_SIZE - 1));
      std::memcpy(line_buffer, whole.data(), whole.size());
      line_buffer[whole.size()] = '\0';
      split_and_compare();
      continue;
    }
    text_cursor t = plain_text_cursor(line.data(), line.data() + line.size());
    while (read_line_piece(t, line_buffer, FNLINE_SIZE) > 0) split_and_compare();
  }
  defining = 0;
  EXPECT_GT(lines, 200000u);
  EXPECT_GT(operands_past_32, 5000u);
  EXPECT_GT(operands_at_32, 1000u);
}

// ---- Macro bodies: fixed fields, and the general expansion

const char* const PARAMETERS[] = {"QA", "QB", "QAB", "PP", "P", "QC", "R9", "x"};
const char* const LOCALS[] = {"LL", "LM", "LLX"};

struct macro_shape {
  std::string name;
  std::vector<std::string> parms, locals;
};

std::string body_piece(generator& g, const macro_shape& m) {
  const size_t kind = g.below(10);
  if (kind < 3 && !m.parms.empty()) return m.parms[g.below(m.parms.size())];
  if (kind == 3 && !m.locals.empty()) return m.locals[g.below(m.locals.size())];
  static const char* const literal[] = {"#", "$12", ",x", ",Y", "(", "),y", ",x)", "+1", "'a b'", " ; c",
                                        ";x", " ;", "\t;\t", "lab", "ab", "1", " ", "\t", "MACRO"};
  return g.pick(literal);
}

// One body line of `m`: label, mnemonic and operand each literal, a
// parameter, a local name or a mix; or a line the splitter treats by its
// first byte; or one that invokes a macro defined before (`earlier`).
std::string body_line_of(generator& g, const macro_shape& m, const std::vector<macro_shape>& earlier) {
  switch (g.below(30)) {
    case 0: return "; QA and LL in a comment\n";
    case 1: return ".2345678901234567890lab lda #" + body_piece(g, m) + "\n";
    case 2: return "\n";
    case 3:
      if (!earlier.empty()) return "! " + earlier[g.below(earlier.size())].name + " 1,'x y'\n";
      break;
    case 4: return "\tfcc '" + std::string(g.between(60, 110), 'z') + body_piece(g, m) + "'\n";
    default: break;
  }
  std::string s;
  switch (g.below(6)) {
    case 0: case 1: break;
    case 2: s = g.text(g.between(1, 12), NAME_CHARS); break;
    case 3: s = body_piece(g, m); break;
    case 4: s = "lab_" + body_piece(g, m); break;
    default: s = m.locals.empty() ? "loc" : m.locals[0] + (g.percent(30) ? ":" : ""); break;
  }
  s += blanks(g, 12);
  static const char* const mnemonics[] = {"lda", "LDA", "sta", "ldx", "nop", "fcb", "fdb", "fcc", "bne",
                                          "inx", "rmb", "ldaxyzw", "Lda"};
  switch (g.below(8)) {
    case 0: s += body_piece(g, m); break;
    case 1: s += std::string("ld") + body_piece(g, m); break;
    default: s += g.pick(mnemonics); break;
  }
  if (g.percent(15)) return s + "\n";
  s += blanks(g, 12);
  const size_t pieces = g.between(1, 4);
  for (size_t i = 0; i < pieces; ++i) s += body_piece(g, m);
  if (g.percent(25)) s += " ; note " + body_piece(g, m);
  return s + (g.percent(97) ? "\n" : "");
}

// An argument list: unquoted items of up to 14 bytes (and longer ones, which
// end the list), quoted ones with blanks, commas and comment marks, empty ones.
std::string argument_list(generator& g) {
  static const char* const quoted[] = {"' x'", "'\tx'", "' '", "'a b ; c'", "\"a,b\"", "'x", "';'",
                                       "';x'", "'1,2'", "\"ab\"", "'x MACRO y'", "'lda'", "' 5'"};
  std::string s;
  const size_t n = g.below(8);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) s += ",";
    switch (g.below(5)) {
      case 0: s += g.pick(quoted); break;
      case 1: break;  // empty
      case 2: s += g.text(g.between(12, 18), "abc$#19"); break;
      default: s += g.text(g.between(1, 6), "abcXY$#19;:()+"); break;
    }
  }
  return s;
}

// Definitions of 1 to 6 macros whose names may begin each other, then
// invocations of them with generated arguments, between ordinary lines.
std::string macro_program(generator& g) {
  std::vector<macro_shape> macros;
  std::string src;
  const size_t count = g.between(1, 6);
  for (size_t k = 0; k < count; ++k) {
    macro_shape m;
    m.name = g.percent(30) && !macros.empty() ? macros.back().name + "x" : "mac" + std::to_string(k);
    const size_t parms = g.below(8);
    for (size_t i = 0; i < parms; ++i) m.parms.push_back(PARAMETERS[(k + i) % std::size(PARAMETERS)]);
    const size_t locals = g.below(4);
    for (size_t i = 0; i < locals; ++i) m.locals.push_back(LOCALS[i]);
    src += m.name + "\tMACRO";
    for (size_t i = 0; i < m.parms.size(); ++i) src += (i ? "," : "\t") + m.parms[i];
    src += "\n";
    if (!m.locals.empty()) {
      src += "\tLOCAL ";
      for (size_t i = 0; i < m.locals.size(); ++i) src += (i ? "," : "") + m.locals[i];
      src += "\n";
    }
    const size_t lines = g.between(1, 12);
    for (size_t i = 0; i < lines; ++i) src += body_line_of(g, m, macros);
    src += "\tENDM\n";
    macros.push_back(m);
  }
  const size_t calls = g.between(5, 30);
  for (size_t i = 0; i < calls; ++i) {
    if (g.percent(20)) src += "lab" + std::to_string(i) + "\tlda #" + std::to_string(i) + "\n";
    src += "! " + macros[g.below(macros.size())].name + (g.percent(10) ? "zz" : "") + " " + argument_list(g) +
           "\n";
  }
  return src;
}

class TwinsInScratch : public talpo_test::clean_state {
 protected:
  void SetUp() override {
    clean_state::SetUp();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());  // for the temporary files
  }
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  // Writes the sources as p0.asm, p1.asm, ..., adds their names to `keep`
  // and returns them, the start of a command line.
  std::vector<std::string> write_sources(const std::vector<std::string>& files, std::set<std::string>& keep) {
    std::vector<std::string> names;
    for (size_t k = 0; k < files.size(); ++k) {
      const std::string name = "p" + std::to_string(k) + ".asm";
      dir_.write(name, files[k]);
      names.push_back(name);
      keep.insert(name);
    }
    return names;
  }

  talpo_test::scratch_dir dir_;

 private:
  std::filesystem::path old_cwd_;
};

// Keeps the console output of the lines read (the messages of lines in
// error, "Syntax error..." of lines that hold "MACRO") out of the test's
// output while it lives; failures are reported once it is gone.
class quiet_console {
 public:
  quiet_console() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  ~quiet_console() {
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
  }
  quiet_console(const quiet_console&) = delete;
  quiet_console& operator=(const quiet_console&) = delete;
};

// Reads `count` programs that `make` generates through read_checked, the
// console kept quiet; each reading goes to `take`, and each difference found
// in it, with its program, is reported once the console is back.
template <class Make, class Take>
void read_generated(int count, Make make, Take take) {
  std::vector<std::string> failures;
  {
    const quiet_console quiet;
    for (int i = 0; i < count && failures.size() < DIFFERENCES_SHOWN; ++i) {
      const std::string src = make();
      const talpo_test::reading r = talpo_test::read_checked({src});
      for (const std::string& diff : r.differences) failures.push_back(diff + "\nin\n" + talpo_test::shown(src));
      take(r);
    }
  }
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

// Each generated program is read through the line reader in both passes;
// every delivered line, whose fields were fixed by its body line's layout or
// found by a scan, must split as the plain split splits it.
TEST_F(TwinsInScratch, FixedFieldsOfGeneratedBodyLinesAgreeWithThePlainSplit) {
  generator g(1717);
  size_t fixed = 0, lines = 0, invocations = 0;
  read_generated(
      400, [&g] { return macro_program(g); },
      [&](const talpo_test::reading& r) {
        fixed += r.fixed_lines;
        lines += r.lines.size();
        invocations += r.invocations;
      });
  EXPECT_GT(invocations, 10000u);
  EXPECT_GT(fixed, lines / 3);
  EXPECT_GT(lines, 100000u);
}

// The same programs read with every body line expanded by the general
// put_line: the reader must deliver the very same lines, with the same
// messages and the same definitions opened.
TEST_F(TwinsInScratch, ShortLinesExpandAsTheGeneralWayExpandsThem) {
  generator g(1717);
  std::vector<std::string> failures;
  {
    const quiet_console quiet;
    for (int i = 0; i < 400 && failures.size() < DIFFERENCES_SHOWN; ++i) {
      const std::string src = macro_program(g);
      const talpo_test::reading fast = talpo_test::read_checked({src});
      plain_body_expansion = true;
      const talpo_test::reading plain = talpo_test::read_checked({src});
      plain_body_expansion = false;
      const std::string diff = talpo_test::reading_difference(fast, plain);
      if (!diff.empty()) failures.push_back("put_short_line and put_line, " + diff + "\nin\n" + talpo_test::shown(src));
    }
  }
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

// ---- The search for "MACRO" in the source text

// The bytes that make or break a "MACRO" in the delivered lines: whole,
// cut short, in other cases, joined or split by dropped carriage returns,
// behind a NUL, cut by a 0x1A, and the names and mnemonics of real code
// whose "M" begins no "MACRO".
constexpr std::string_view MACRO_BITS[] = {
    "MACRO", "MACR", "ACRO", "RO", "MA\rCRO", "M\r\nACRO", "MAC\r\rRO", "\rMACRO\r", "MACRO\r\r", "macro",
    "Macro", "MACRO.X", "M", "MON_INIT", "CMP", "\r", "\r\n", " ", "\t", "lda #1", std::string_view("x\0MACRO", 7),
    "\xFF", "MAC\x1ARO"};

// A line of MACRO_BITS, most behind a label (a line that opens a
// definition begins with a letter), some closing a definition, some longer
// than a piece with a "MACRO" near the end of the first one.
std::string macro_search_line(generator& g) {
  std::string line;
  if (g.percent(20)) return g.percent(50) ? "\tENDM" : "ENDM";
  if (g.percent(60)) line = g.text(g.between(1, 6), "ABMZabmz");
  if (g.percent(15)) {
    line += g.text(g.between(115, 130) - std::min<size_t>(line.size(), 115), "ab ;");
    line += g.percent(80) ? "MACRO" : g.pick(MACRO_BITS);
  }
  const size_t bits = g.below(6);
  for (size_t i = 0; i < bits; ++i) {
    const std::string_view bit = g.pick(MACRO_BITS);
    // 0x1A ends the text for good: rarely, so that most lines are read.
    if (bit.find('\x1A') != std::string_view::npos && !g.percent(5)) continue;
    line += bit;
    if (g.percent(50)) line += ' ';
  }
  return line;
}

// Many texts of such lines, some with CRLF line ends, read in both passes:
// the reader's search may leave a line out of the definition store only if
// its text holds no "MACRO" (macro_search_difference, in read_checked).
TEST_F(TwinsInScratch, MacroSearchNeverLeavesOutALineThatHoldsMacro) {
  generator g(2121);
  size_t lines = 0, macro_lines = 0, left_out = 0;
  const auto text = [&g] {
    const bool crlf = g.percent(30);
    std::string src;
    for (size_t n = g.between(20, 200); n > 0; --n) src += macro_search_line(g) + (crlf ? "\r\n" : "\n");
    return src;
  };
  read_generated(300, text, [&](const talpo_test::reading& r) {
    lines += r.lines.size();
    macro_lines += r.macro_lines;
    left_out += r.macro_scans_left_out;
  });
  EXPECT_GT(lines, 20000u);
  EXPECT_GT(macro_lines, lines / 10);
  EXPECT_GT(left_out, lines / 4);
}

// The text is searched a stretch of TEXT_SEARCH_AHEAD bytes at a time from
// its start: a "MACRO" that begins in the first stretch and ends past it,
// or begins right at its end, is found all the same. The texts are read
// once, straight through the reader (each is a megabyte of comments).
TEST_F(TwinsInScratch, MacroSearchFindsTheWordAcrossTheEndOfAStretch) {
  const std::string filler = ";" + std::string(120, 'x') + "\n";
  for (size_t before = TEXT_SEARCH_AHEAD - 6; before <= TEXT_SEARCH_AHEAD + 1; ++before) {
    std::string src;
    while (src.size() + filler.size() + 10 < before) src += filler;
    src += std::string(before - src.size() - 2, 'y') + "\nWMACRO\n\tENDM\n";
    ASSERT_EQ(src.find("MACRO"), before) << "the text is laid out wrongly";
    reset_all_modules();
    pass_number = file_index = 1;
    reader_set_source(src);
    size_t macro_lines = 0;
    while (const delivered_line* got = getline(line_buffer)) {
      if (const std::string diff = talpo_test::macro_search_difference(*got); !diff.empty())
        ADD_FAILURE() << "\"MACRO\" at " << before << ": " << diff;
      macro_lines += source_piece_may_hold_macro_plain(*got);
    }
    close_fnfile();
    EXPECT_EQ(macro_lines, 1u) << "\"MACRO\" at " << before;
    EXPECT_EQ(ndefn, 1) << "\"MACRO\" at " << before;
  }
}

// ---- Line counts

// Two texts of many checkpoints' length, with lines longer than a piece,
// carriage returns, empty lines and a last line without newline; positions
// asked on in reading order, a little back (an invocation), anywhere (a
// macro body line written earlier), past the end, and after the same text
// is set again for the next pass: line_of, which counts on from the nearest
// point counted, must give the plain count from the start.
TEST_F(Twins, LineCountsAgreeWithThePlainCountInAnyOrder) {
  generator g(4242);
  std::vector<std::string> texts(2);
  for (std::string& t : texts) {
    const size_t lines = g.between(2000, 4000);
    for (size_t i = 0; i < lines; ++i) {
      const size_t kind = g.below(12);
      t += g.text(kind == 0 ? g.between(128, 400) : kind == 1 ? 0 : g.below(60), "ab \t;\r");
      t += '\n';
    }
    if (g.percent(50)) t += "the last line, without newline";
  }
  for (uint32_t file = 1; file <= 2; ++file) lines_set_text(file, texts[file - 1]);
  size_t shown = 0, backward = 0;
  uint32_t last[2] = {0, 0};
  for (int q = 0; q < 30000 && shown < DIFFERENCES_SHOWN; ++q) {
    if (q == 15000)
      for (uint32_t file = 1; file <= 2; ++file) lines_set_text(file, texts[file - 1]);
    const uint32_t file = static_cast<uint32_t>(g.between(1, 2));
    const auto size = static_cast<uint32_t>(texts[file - 1].size());
    uint32_t& at = last[file - 1];
    const uint32_t before = at;
    switch (g.below(5)) {
      case 0: at = static_cast<uint32_t>(g.below(size + 10)); break;
      case 1: at -= std::min(at, static_cast<uint32_t>(g.below(300))); break;
      default: at = std::min(size, at + static_cast<uint32_t>(g.below(400))); break;
    }
    backward += at < before;
    const source_position p{file, at};
    if (line_of(p) != line_of_plain(p) && shown++ < DIFFERENCES_SHOWN)
      ADD_FAILURE() << "file " << file << " offset " << at << ": line_of " << line_of(p) << ", the plain count "
                    << line_of_plain(p);
  }
  EXPECT_GT(backward, 5000u);
  EXPECT_EQ(line_of(source_position{3, 0}), 0u);  // a file whose text is unknown
}

// ---- Operands

// An operand as an instruction may hold it: a prefix, terms (numbers of
// every base, names defined small, large or not at all, "*", characters)
// joined by operators, an index suffix or something like one, and text after a blank.
std::string operand_text(generator& g) {
  static const char* const prefixes[] = {"", "", "", "#", "(", "<", ">", "-", "#$", "($"};
  static const char* const names[] = {"a", "A", "ab", "zp", "big", "neg", "undef", "x", "Y", "_n.1", "?q", "zp$"};
  static const char* const suffixes[] = {"", "", ",x", ",X", ",y", ",Y", "),y", ",x)", ")", ",z", ",", ",,y",
                                         ",y,x", ",x+1", ",xy", " ,x", "\t,y", ") ,y"};
  std::string s = g.pick(prefixes);
  const size_t terms = g.between(1, 3);
  for (size_t i = 0; i < terms; ++i) {
    if (i > 0) s += g.from("+-*/&%|^");
    switch (g.below(7)) {
      case 0: case 1: s += "$" + g.text(g.below(7), "0123456789abcdefABCDEFg"); break;
      case 2: s += g.pick(names); break;
      case 3: s += g.text(g.between(1, 6), "0123456789"); break;
      case 4: s += std::string(1, g.from("%@'*")) + g.text(g.below(4), "0178"); break;
      default: s += g.text(g.below(3), "#-") + "$" + g.text(g.between(1, 4), "0f9F"); break;
    }
  }
  s += g.pick(suffixes);
  if (g.percent(20)) s += std::string(1, g.from(" \t")) + g.text(g.below(6), OPERAND_CHARS);
  return s;
}

using TwinsWithFwdFile = talpo_test::with_fwd_file;

// operand_mode_read against the plain mode scan, the
// numbers and names operand_mode_read reads or notes against eval_expr, and
// every "$" number read without the evaluator against eval_expr.
TEST_F(TwinsWithFwdFile, ModeScanAndNumberReadsAgreeWithThePlainScanAndTheEvaluator) {
  def_symbol("zp", 0x12, KIND_CONSTANT);
  def_symbol("big", 0x1234, KIND_CONSTANT);
  def_symbol("neg", 0xFFF0, KIND_CONSTANT);
  def_symbol("a", 3, KIND_CONSTANT);
  generator g(4242);
  size_t shown = 0;
  size_t hex_first = 0;
  for (int i = 0; i < 100000 && shown < DIFFERENCES_SHOWN; ++i) {
    const std::string text = operand_text(g);
    std::strcpy(operand_field, text.c_str());
    uint16_t value;
    hex_first += text[0] == '$' && read_hex_expression(text.c_str() + 1, value);
    const std::string diff = talpo_test::operand_difference();
    if (!diff.empty() && shown++ < DIFFERENCES_SHOWN) ADD_FAILURE() << diff;
  }
  EXPECT_GT(hex_first, 3000u);
}

// ---- The single reading of an indexed operand, end to end

// A program whose indexed operands fall back to their absolute forms in
// every way: values defined before and after their use, small, large and
// negative, "<" and ">", names never defined, a division by zero, a second
// source file, more than one name in an operand.
std::vector<std::string> indexed_program(generator& g) {
  // Instructions and operand forms that every value accepts, so that pass 2 runs.
  struct use {
    const char* mnemonics;
    const char* form;
  };
  static const use uses[] = {
      {"lda adc cmp eor ora sbc and", "N,x"},  {"lda adc cmp eor ora sbc and", "N,y"},
      {"lda adc cmp eor", "N+1,x"},           {"lda sbc", "<N,x"},
      {"lda cmp", "<N+300,x"},                {"lda adc", "<N-M,y"},
      {"lda ora", ">N,y"},                    {"lda cmp", "N/0,x"},
      {"lda and", "N%0,y"},                   {"lda eor", "N*2,y"},
      {"lda adc sta", "N-M,x"},               {"lda sta", "N+M,y"},
      {"lda sta", "(N),y"},                   {"lda sta", "(N,x)"},
      {"lda sta ldx ldy inc", "N"},           {"lda ldx ldy", "#N"},
      {"lda sta", "$1234,x"},                 {"lda sta", "$12,y"},
      {"lda sta", "N ,x"},                    {"lda sta", "N,x ; c"},
      {"ldx", "N,y"},                         {"ldy inc asl lsr rol ror dec", "N,x"},
  };
  std::vector<std::string> files(g.percent(30) ? 2 : 1);
  const size_t names = g.between(2, 12);
  std::vector<std::string> defs;
  for (size_t i = 0; i < names; ++i) {
    static const char* const values[] = {"$12", "$FF", "$100", "$1234", "-5", "0", "*", "*+300"};
    defs.push_back("n" + std::to_string(i) + "\tequ " + g.pick(values) + "\n");
  }
  const size_t statements = g.between(20, 80);
  for (size_t i = 0; i < statements; ++i) {
    std::string& f = files[g.below(files.size())];
    if (g.percent(10) && !defs.empty()) {
      f += defs.back();
      defs.pop_back();
    }
    const use& u = g.pick(uses);
    std::string form = u.form;
    const auto put = [&](char k) {
      const size_t at = form.find(k);
      if (at == std::string::npos) return;
      const size_t n = g.below(names + 1);  // n<names> is never defined
      form.replace(at, 1, "n" + std::to_string(n));
    };
    put('N');
    put('M');
    std::vector<std::string> words;
    for (const char* w = u.mnemonics; *w;) {
      const char* end = std::strchr(w, ' ');
      if (!end) end = w + std::strlen(w);
      words.emplace_back(w, end);
      w = *end ? end + 1 : end;
    }
    f += (g.percent(20) ? "l" + std::to_string(i) : "") + "\t" + words[g.below(words.size())] + " " + form + "\n";
  }
  for (const std::string& d : defs) files[0] += d;
  return files;
}

TEST_F(TwinsInScratch, SingleReadingsOfIndexedOperandsGiveWhatTwoReadingsGive) {
  generator g(99);
  size_t shown = 0;
  for (int i = 0; i < 60 && shown < DIFFERENCES_SHOWN; ++i) {
    const std::vector<std::string> files = indexed_program(g);
    std::set<std::string> keep;
    const std::vector<std::string> args = write_sources(files, keep);
    for (const bool xref : {false, true}) {
      std::vector<std::string> with = args;
      for (const char* s : {"-s19", "bin", "c"}) with.push_back(s);
      if (xref) with.push_back("cre");
      const talpo_test::run_outcome fast = talpo_test::run_in_place(with, keep);
      plain_indexed_readings = true;
      const talpo_test::run_outcome plain = talpo_test::run_in_place(with, keep);
      plain_indexed_readings = false;
      const std::string diff = talpo_test::outcome_difference(fast, plain);
      if (!diff.empty() && shown++ < DIFFERENCES_SHOWN)
        ADD_FAILURE() << diff << "\nin\n" << talpo_test::shown(files[0]);
    }
  }
}

// ---- The labels announced ahead

// Lowers the count of slots beyond which the reader announces the labels
// ahead (every table counts as too large), for one scope.
class announcing_from_the_first_name {
 public:
  announcing_from_the_first_name() : saved_(set_slots_beyond_cache(0)) {}
  ~announcing_from_the_first_name() { set_slots_beyond_cache(saved_); }
  announcing_from_the_first_name(const announcing_from_the_first_name&) = delete;
  announcing_from_the_first_name& operator=(const announcing_from_the_first_name&) = delete;

 private:
  size_t saved_;
};

// Sources whose ends the look-ahead must stop at, each after more lines
// than it looks ahead: a last line that is a label with no newline, labels
// longer than the stretch announced, lines ended by carriage returns alone,
// no newline at all; and texts shorter than the look-ahead, down to none.
std::vector<std::string> edge_sources() {
  std::string lines_before;
  for (int i = 0; i < 20; ++i) lines_before += "before" + std::to_string(i) + "\tnop\n";
  const std::string ends[] = {
      "a\tnop\nb\tnop\nlast_label_of_the_file",
      std::string(300, 'q') + "\tnop\n" + std::string(65, 'r') + "\n" + std::string(64, 's'),
      "l1\tnop\rl2\tnop\rl3\tjmp l1\r",
      "x\tequ 1\n?q\tnop\n_u\tnop\n.v\tnop\n\x80w\tnop\nx\tnop\n",
  };
  std::vector<std::string> sources = {"", "\n\n\n\n", "only_one_line_and_no_newline", "x\tnop\ny"};
  for (const std::string& end : ends) {
    sources.push_back(lines_before + end);
    sources.push_back(end);
  }
  sources.push_back(lines_before + "a_label_of_the_file_that_is_longer_than_the_stretch_announced_by_the_reader");
  return sources;
}
const std::vector<std::string> EDGE_SOURCES = edge_sources();

// Statement lines of every shape, with labels of every kind, and some
// forward references to labels further down.
std::vector<std::string> generated_lines_program(generator& g) {
  std::string text;
  const size_t lines = g.between(1, 60);
  for (size_t i = 0; i < lines; ++i) {
    text += g.percent(20) ? "f" + std::to_string(i) + "\tjmp f" + std::to_string(i + g.between(1, 20)) + "\n"
                          : statement_line(g);
  }
  return {text};
}

// An announcement is a hint to the processor: with one made for every line
// from the first name on, every file, the console and the status are those
// of the run without any.
TEST_F(TwinsInScratch, LabelsAnnouncedAheadChangeNothing) {
  generator g(123);
  size_t shown = 0;
  size_t announcements = 0;
  for (size_t i = 0; i < 160 + EDGE_SOURCES.size() && shown < DIFFERENCES_SHOWN; ++i) {
    const std::vector<std::string> files = i < EDGE_SOURCES.size() ? std::vector<std::string>{EDGE_SOURCES[i]}
                                           : i % 2                ? indexed_program(g)
                                                                  : generated_lines_program(g);
    std::set<std::string> keep;
    std::vector<std::string> args = write_sources(files, keep);
    for (const char* s : {"-s19", "bin", "c", "cre"}) args.push_back(s);
    const talpo_test::run_outcome quiet = talpo_test::run_in_place(args, keep);
    ASSERT_EQ(symtab_prefetch_count(), 0u) << "a small table counts as beyond the caches";
    talpo_test::run_outcome announced;
    {
      const announcing_from_the_first_name all;
      announced = talpo_test::run_in_place(args, keep);
      announcements += symtab_prefetch_count();
    }
    const std::string diff = talpo_test::outcome_difference(announced, quiet);
    if (!diff.empty() && shown++ < DIFFERENCES_SHOWN) ADD_FAILURE() << diff << "\nin\n" << talpo_test::shown(files[0]);
  }
  EXPECT_GT(announcements, 1000u) << "the programs hardly reached the announcements";
}

// The look-ahead reads the text the reader reads, never a byte past its end:
// each edge source is read from memory of its own size (the sanitizer build
// reports a byte read beyond it), with the announcements made for every line.
TEST_F(TwinsInScratch, LookAheadStaysInsideTheText) {
  const announcing_from_the_first_name all;
  size_t announced = 0;
  for (const std::string& src : EDGE_SOURCES) {
    reset_all_modules();
    pass_number = file_index = 1;
    def_symbol("first", 0, KIND_CONSTANT);  // the table's first slots: from now on it counts as too large
    ASSERT_TRUE(symbol_slots_beyond_cache);
    const std::unique_ptr<char[]> exact = std::make_unique<char[]>(src.size());
    std::copy(src.begin(), src.end(), exact.get());
    reader_set_source(std::string_view(exact.get(), src.size()));
    while (getline(line_buffer)) {
    }
    close_fnfile();
    announced += symtab_prefetch_count();
  }
  EXPECT_GT(announced, 10u);
}

// Every line pays for the search ahead, and only a line that enters a name
// gains: with a label on every line every line is announced (but the last
// few, which have no line that far on); with one on every fourth line only
// the first period of 4096 lines is, and the rest of the pass announces
// nothing.
TEST_F(TwinsInScratch, AnnouncementsPauseWhereFewLinesEnterAName) {
  const announcing_from_the_first_name all;
  for (const size_t every : {size_t{1}, size_t{4}}) {
    std::string src;
    size_t labels = 0;
    for (size_t i = 0; i < 16384; ++i) {
      src += i % every ? "\tnop\n" : "n" + std::to_string(i) + "\tnop\n";
      labels += i % every == 0;
    }
    dir_.write("p.asm", src);
    const talpo_test::run_outcome r = talpo_test::run_in_place({"p.asm", "-nol"}, {"p.asm"});
    ASSERT_EQ(r.status, 0);
    if (every == 1) {
      EXPECT_GE(symtab_prefetch_count(), labels - 20);
    } else {
      EXPECT_GE(symtab_prefetch_count(), 4096 / every - 20);
      EXPECT_LE(symtab_prefetch_count(), 4096 / every + 20);
    }
  }
}

// ---- The macro-name trie

// Names from a small alphabet, so that they begin each other, share long
// stretches and repeat; words that run on behind a name, stop inside one or
// hold a byte no name holds.
TEST_F(Twins, NameTrieFindsWhatTheOrderedWalkOfTheDefinitionsFinds) {
  generator g(51);
  size_t shown = 0;
  for (int round = 0; round < 300 && shown < DIFFERENCES_SHOWN; ++round) {
    reset_all_modules();
    firstpass = 1;
    std::vector<std::string> names;
    const size_t count = g.below(80);
    for (size_t i = 0; i < count; ++i) {
      std::string name = std::string(1, g.from("abAB")) + g.text(g.below(8), "ab.1");
      if (!names.empty() && g.percent(30)) name = names[g.below(names.size())].substr(0, g.between(1, 4));
      names.push_back(name);
      std::string open = name + " MACRO\n";
      talpo_test::scan_text(open.data());
      char endm[] = " ENDM\n";
      talpo_test::scan_text(endm);
    }
    for (int q = 0; q < 200; ++q) {
      std::string word = g.text(g.below(12), "ab.1AB");
      if (!names.empty() && g.percent(50)) word = names[g.below(names.size())] + g.text(g.below(3), "ab.1_ x");
      if (g.percent(10) && !word.empty()) word[g.below(word.size())] = g.from(" \t\x01\x80_");
      const std::string diff = talpo_test::defn_lookup_difference(word.c_str());
      if (!diff.empty() && shown++ < DIFFERENCES_SHOWN) ADD_FAILURE() << diff;
    }
  }
}

}  // namespace
}  // namespace talpo

namespace talpo {
namespace {

// ---- The report order of the symbol table

// Names that share prefixes of every length from 0 to 40 bytes with a stem
// and then differ (or end there, a prefix of the others), with bytes from
// 0x80 up and control bytes, in groups from one name to thousands (the
// radix passes begin at 256 names), entered scrambled, in ascending and in
// descending order, sorted in the table's lent slot array and in memory of
// the sort's own: the report order is the order of std::sort by whole
// names. The table never holds one name twice.
TEST_F(Twins, NameOrderIsTheOrderOfWholeNamesCompared) {
  generator g(21);
  constexpr std::string_view NAME_START = "abcxyzABCXYZ_.";
  const std::string other_bytes = std::string("abcdefAZ_09$.?:~") + "\x01\x1F\x7F\x80\x81\xC3\xFE\xFF";
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    symtab_reset();
    std::string stem(1, g.from(NAME_START));
    stem += g.text(47, other_bytes);
    std::set<std::string> names;
    const size_t per_prefix = round % 3 == 0 ? 600 : g.between(1, 12);
    for (size_t len = 0; len <= 40; ++len) {
      const std::string prefix = stem.substr(0, len);
      if (len > 0) names.insert(prefix);
      for (size_t i = 0; i < per_prefix; ++i) {
        std::string name = prefix;
        name += len == 0 ? g.from(NAME_START) : g.from(other_bytes);
        name += g.text(g.below(i % 4 == 0 ? 20 : 4), other_bytes);
        names.insert(name);
      }
    }
    if (round % 3 == 2) {
      // Many names that differ only in the k bytes after a shared 16: the
      // radix passes of that group are k, an odd or an even number.
      const size_t k = g.between(1, 7);
      const std::string shared = "?" + g.text(15, other_bytes);
      for (int i = 0; i < 400; ++i) names.insert(shared + g.text(k, other_bytes));
    }
    std::vector<std::string> entered(names.begin(), names.end());
    if (round % 4 == 1) {
      std::reverse(entered.begin(), entered.end());
    } else if (round % 4 != 2) {
      for (size_t i = entered.size(); i > 1; --i) std::swap(entered[i - 1], entered[g.below(i)]);
    }
    for (const std::string& name : entered) ASSERT_EQ(def_symbol(name.c_str(), 0, KIND_CONSTANT), 1);
    // Half the rounds sort in the slot array the table lends, as after a
    // run's pass 2, the others in the sort's own memory.
    if (round / 4 % 2 == 1) symtab_end_lookups();
    const std::string diff = talpo_test::name_order_difference();
    EXPECT_EQ(diff, "");
    if (!diff.empty()) break;
  }
}

}  // namespace
}  // namespace talpo
