#include "frontend/reader.h"

#include <bit>
#include <cstring>

#include "base/bytes.h"
#include "base/chars.h"
#include "base/diag.h"
#include "base/lines.h"
#include "base/state.h"
#include "expr/symtab.h"
#include "macro/defn.h"
#include "macro/expand.h"
#include "macro/layout.h"
#include "macro/names.h"

namespace talpo {

text_cursor src_file;
char fnline[FNLINE_SIZE];

// The line getline delivered last, or is reading, which the diagnostics
// follow. Its part in a definition changes only where the definition store
// sees a line (pass_store), the one place where a definition opens or
// closes; it carries over from one source, and one pass, to the next, as an
// open definition does.
static delivered_line delivered;

// The macro-body file is created when the run's first source is set, just
// before the first call of getline, which reads nothing without a source.
static bool fnfile_pending = true;

// The end of the raw bytes of the source piece read last: they begin at the
// record's source_piece and, where as many were read as were delivered (no
// carriage return dropped, no 0x1A), they are the piece's text.
static const char* piece_to = nullptr;

// A source line cannot begin a definition unless its text holds "MACRO",
// which the definition store looks for as it is, case and all; while none
// is open, scan_defn is left out for any other. The text is searched for the
// next "MACRO" once from one to the next, a stretch of TEXT_SEARCH_AHEAD
// bytes at a time, so that it reads about as far ahead of the reader as
// the line pieces' own search: next_macro is where the next one begins at
// or after a piece asked about, or macro_searched_to if none begins before
// it. A piece whose raw bytes are not its text is scanned, as is one in
// which a "MACRO" begins (if it runs on into the next piece, neither
// delivered line holds it, and the store finds none).
constexpr char MACRO_WORD[] = "MACRO";
constexpr size_t MACRO_LENGTH = sizeof MACRO_WORD - 1;
static const char* next_macro = nullptr;
static const char* macro_searched_to = nullptr;

// The first "MACRO" that begins in [from, to), or one a little past `to`,
// else `to`: 64 places at a time are tested for the word's "M" and "O"
// (real code has an "M" on nearly every line, seldom with an "O" four
// bytes on).
static const char* find_macro(const char* from, const char* to) {
  constexpr size_t GAP = MACRO_LENGTH - 1;
  const char* const end = src_file.end;
  const char* p = from;
  for (; p < to && static_cast<size_t>(end - p) >= 64 + GAP; p += 64)
    for (uint64_t bits = pair_bits64<GAP>(p, 'M', 'O'); bits != 0; bits &= bits - 1) {
      const char* const at = p + std::countr_zero(bits);
      if (std::memcmp(at, MACRO_WORD, MACRO_LENGTH) == 0) return at;
    }
  for (; p < to && static_cast<size_t>(end - p) >= MACRO_LENGTH; ++p)
    if (std::memcmp(p, MACRO_WORD, MACRO_LENGTH) == 0) return p;
  return to;
}

// Searches the stretch from `from` on for the next "MACRO".
static void search_macro_from(const char* from) {
  const size_t left = static_cast<size_t>(src_file.end - from);
  macro_searched_to = from + (left < TEXT_SEARCH_AHEAD ? left : TEXT_SEARCH_AHEAD);
  next_macro = find_macro(from, macro_searched_to);
}

// True if the raw bytes of the source piece read last are its text but for
// carriage returns that can join no letters: none dropped, or one just
// before the newline that ends the piece (a CRLF line).
static bool raw_piece_shows_text() {
  const size_t raw = static_cast<size_t>(piece_to - delivered.source_piece);
  if (raw == delivered.length) return true;
  return raw == delivered.length + 1 && raw >= 2 && piece_to[-1] == '\n' && piece_to[-2] == '\r';
}

bool source_piece_may_hold_macro() {
  // Dropped bytes elsewhere may join "MA\rCRO": such a piece is scanned.
  // Most pieces lie before the next "MACRO" already found.
  if (next_macro >= piece_to) [[likely]]
    return !raw_piece_shows_text();
  if (!raw_piece_shows_text()) return true;
  const char* const piece_from = delivered.source_piece;
  if (next_macro < piece_from) search_macro_from(piece_from);
  while (next_macro == macro_searched_to && macro_searched_to < piece_to) search_macro_from(macro_searched_to);
  return next_macro < piece_to;
}

bool source_piece_may_hold_macro_plain(const delivered_line& line) {
  return std::strstr(line.text, MACRO_WORD) != nullptr;
}

// Once the symbol table outgrows the caches, nearly every name that pass 1
// enters waits for its slot to come from memory. The label that begins the
// line LINES_AHEAD lines on is then announced to the table, which fetches
// its slots while the lines before it are assembled: its definition, or a
// forward reference made to it first, finds them in cache. Only a hint: a
// line without a label, or with one read otherwise, costs a fetch that
// goes unused, and nothing else. Out of line, so that the reader's loop
// stays the size it was.
constexpr int LINES_AHEAD = 16;
constexpr ptrdiff_t LONGEST_LABEL_ANNOUNCED = 64;
static const char* announced_line = nullptr;  // in src_file's text; null for a new text

// Every line pays for the search ahead, and only a line that enters a name
// gains: where fewer than half the lines of a period of ANNOUNCE_PERIOD
// lines entered one, the next period announces nothing.
constexpr uint32_t ANNOUNCE_PERIOD = 4096;
static uint32_t period_lines = 0;
static size_t period_first_name = 0;  // the table's size when the period began
static bool announcing = true;

// At the end of each period, whether the next one announces.
static bool announcing_in_period() {
  if (++period_lines == ANNOUNCE_PERIOD) {
    const size_t entered = symbols.size() - period_first_name;
    announcing = 2 * entered >= ANNOUNCE_PERIOD;
    period_first_name = symbols.size();
    period_lines = 0;
  }
  return announcing;
}

[[gnu::noinline]] static void announce_label_ahead() {
  if (!announcing_in_period()) return;
  const char* const end = src_file.end;
  const char* p = announced_line;
  int lines = 1;
  if (!p || p <= src_file.cur) {  // a new text, or the reader has caught up
    p = src_file.cur;
    lines = LINES_AHEAD;
  }
  for (; lines > 0 && p < end; --lines) {
    const void* newline = std::memchr(p, '\n', static_cast<size_t>(end - p));
    p = newline ? static_cast<const char*>(newline) + 1 : end;
  }
  announced_line = p;
  if (p == end || !is_name_start(static_cast<unsigned char>(*p))) return;
  const char* e = p + 1;
  while (e < end && e - p < LONGEST_LABEL_ANNOUNCED && is_name_char(static_cast<unsigned char>(*e))) ++e;
  prefetch_symbol_slot(std::string_view(p, static_cast<size_t>(e - p)));
}

// A source is set at the start of each pass, and the pass does not change
// while it is read: the flag is set here once, not per line.
void reader_set_source(std::string_view bytes) {
  if (fnfile_pending) {
    fnfile_pending = false;
    if (open_fnfile() != 0) fatal_error("error upon initial entry to getline()");
  }
  firstpass = pass_number == 1 ? 1 : 0;
  src_file = text_begin(bytes);
  announced_line = nullptr;
  next_macro = macro_searched_to = src_file.cur;
  lines_set_text(static_cast<uint32_t>(file_index), bytes);
  delivered.source_file = static_cast<uint32_t>(file_index);
  delivered.source_text = delivered.source_piece = src_file.cur;
  diag_follow_line(&delivered);
}

// True if the next source piece is delivered as a line: it is there and its
// first byte (carriage returns are dropped) is neither 0, 0xFF nor 0x1A, any
// of which ends the file. Such a piece is read straight into the caller's
// buffer; any other leaves that buffer untouched.
static bool source_line_ahead() {
  // Inside the plain stretch the cursor tracks, the next byte is there and
  // is neither a carriage return nor 0x1A: only its value is left to test.
  if (src_file.plain_left != 0) [[likely]] {
    const unsigned char first = static_cast<unsigned char>(*src_file.cur);
    return first != 0 && first != 0xFF;
  }
  if (src_file.ended) return false;
  const char* p = src_file.cur;
  while (p < src_file.end && *p == '\r') ++p;
  if (p == src_file.end) return false;
  const unsigned char first = static_cast<unsigned char>(*p);
  return first != 0 && first != 0xFF && first != 0x1A;
}

// Where fetch found the next line.
enum class fetched { nothing, body_line, source_line };

// Reads the next line into `line`: while a macro runs, its body's next
// line, already expanded (see expand_next_line); else the next raw line of
// the source file, into `buf`. Nothing when the line ends the file (nothing
// read, or a first byte of 0 or 0xFF; the source piece read then is in
// fnline), and after the message of a body that runs past the end of the
// body file.
[[gnu::always_inline]] static inline fetched fetch(char* buf, delivered_line& line) {
  while (actvdepth > 0) {
    switch (expand_next_line(buf, line)) {
      case body_read::line:
        return fetched::body_line;
      case body_read::not_delivered:
        return fetched::nothing;
      case body_read::end:
        // A body's terminator line is never delivered. Only here and below
        // can the source come next, whose lines come from no invocation (an
        // outer body's next line names its own).
        end_function();
        line.expanded_from = nullptr;
        break;
      case body_read::missing:
        sys_error("fetch():  fnfile returned NULL.");
        abandon_activations();  // so that later files and pass 2 are read again
        line.expanded_from = nullptr;
        return fetched::nothing;
    }
  }
  if (!source_line_ahead()) {
    read_line_piece(src_file, fnline, FNLINE_SIZE);
    return fetched::nothing;
  }
  if (symbol_slots_beyond_cache) [[unlikely]]
    announce_label_ahead();
  line.source_piece = src_file.cur;
  line.length = static_cast<uint32_t>(read_line_piece(src_file, buf, FNLINE_SIZE));
  piece_to = src_file.cur;
  line.text = buf;
  return fetched::source_line;
}

// "!" word, blanks, macro name, arguments: starts the macro if one is
// defined, invoked where `line` was written.
[[gnu::always_inline]] static inline void invoke_macro(const delivered_line& line) {
  const char* p = skip_blanks(skip_word(line.text));
  const char* walked;
  defn* d = find_defn(p, walked);
  if (!d) return;
  init_actvfunc(d, line.source_origin());
  // The bytes walked are name characters, hence bytes of the word.
  take_arguments(skip_word(walked));
}

// Hands `line` to the definition store, which opens, records or closes a
// definition: only the store can open one, or leave one open, so the line's
// part in a definition is known from here on. An error it finds is kept
// with the line.
static void pass_store(delivered_line& line) {
  line.add_error(scan_defn(line));
  line.in_definition = defining != 0;
}

// The macro processor's part in a line: an invocation starts its macro; any
// other line goes to the definition store while a definition is open or
// where `may_name_macro()` says it may hold "MACRO", and is left out where
// the store could only pass it by (no definition is open then, nor opens).
template <typename F>
[[gnu::always_inline]] static inline void pass_macro_processor(delivered_line& line, F may_name_macro) {
  if (line.text[0] == '!' && !defining)
    invoke_macro(line);
  else if (defining || may_name_macro())
    pass_store(line);
}

// An expansion longer than the statement buffer keeps what fits and its
// newline, so that the report and the listing still show one line. It is cut
// before anything acts on it: an invocation's arguments come from the line as
// delivered, so a macro that passes its own arguments on cannot grow them
// from one nesting level to the next.
static void cut_expansion(delivered_line& line) {
  if (line.length < LINE_BUFFER_SIZE) return;
  line.add_error("expanded line too long");
  line.text[LINE_BUFFER_SIZE - 2] = '\n';
  line.text[LINE_BUFFER_SIZE - 1] = '\0';
  line.length = LINE_BUFFER_SIZE - 1;
}

// Copies the expansion `text`, `len` characters and a NUL, to the statement
// buffer `buf`: in whole blocks, which expbuf always holds, while they fit
// the statement buffer, else exactly. Bytes behind the NUL are no part of
// the line; a block may leave others there.
static void copy_expansion(char* buf, const char* text, size_t len) {
  static_assert(LINE_BUFFER_SIZE >= EXPBUF_BLOCK);
  if (len + 1 > LINE_BUFFER_SIZE / EXPBUF_BLOCK * EXPBUF_BLOCK) {
    std::memcpy(buf, text, len + 1);
    return;
  }
  std::memcpy(buf, text, EXPBUF_BLOCK);
  for (size_t i = EXPBUF_BLOCK; i <= len; i += EXPBUF_BLOCK) std::memcpy(buf + i, text + i, EXPBUF_BLOCK);
}

// A line from a running body: one whose fields its layout foresees was put
// into `buf` whole and begins with no "!"; any other may lie in expbuf,
// where it is cut to fit before it is acted on and then copied to `buf`.
static void take_body_line(char* buf, delivered_line& line) {
  if (line.fields) {
    if (defining || expansion_may_name_macro()) pass_store(line);
    return;
  }
  const bool in_expbuf = line.text == expbuf;
  if (in_expbuf) cut_expansion(line);
  pass_macro_processor(line, expansion_may_name_macro);
  if (in_expbuf) {
    copy_expansion(buf, line.text, line.length);
    line.text = buf;
  }
}

const delivered_line* getline(char* buf) {
  // A raw line always fits the statement buffer; only an expansion can be cut.
  static_assert(FNLINE_SIZE <= LINE_BUFFER_SIZE && FNLINE_SIZE == BODY_PIECE_SIZE);
  delivered_line& line = delivered;
  line.error_count = 0;
  line.fields = nullptr;
  switch (fetch(buf, line)) {
    case fetched::nothing:
      return nullptr;
    case fetched::source_line:
      pass_macro_processor(line, source_piece_may_hold_macro);
      break;
    case fetched::body_line:
      take_body_line(buf, line);
      break;
  }
  return &line;
}

void report_line_errors(const delivered_line& line) {
  for (int i = 0; i < line.error_count; ++i) asm_error(line.errors[i]);
}

void reader_reset() {
  src_file = text_cursor{};
  piece_to = next_macro = macro_searched_to = announced_line = nullptr;
  period_lines = 0;
  period_first_name = 0;
  announcing = true;
  fnline[0] = '\0';
  delivered = delivered_line{};
  fnfile_pending = true;
}

}  // namespace talpo
