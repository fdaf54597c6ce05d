#include "frontend/reader.h"

#include <cstring>

#include "base/chars.h"
#include "base/diag.h"
#include "base/lines.h"
#include "base/state.h"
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

// The end of the raw bytes of the source piece read last (they begin at the
// record's source_piece; dropped carriage returns aside, they are the
// piece), and where the next "M" of the source text lies (its end if none)
// at or after a piece asked about. A source line without an "M" cannot
// begin a definition, so scan_defn is left out for it while none is open;
// the text is searched once from one "M" to the next.
static const char* piece_to = nullptr;
static const char* next_m = nullptr;

static const char* find_m(const char* from) {
  const void* at = from < src_file.end ? std::memchr(from, 'M', static_cast<size_t>(src_file.end - from)) : nullptr;
  return at ? static_cast<const char*>(at) : src_file.end;
}

// True if the source piece read last holds an "M".
static bool source_piece_has_m() {
  const char* const piece_from = delivered.source_piece;
  if (next_m < piece_from) next_m = find_m(piece_from);
  return next_m < piece_to;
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
  next_m = find_m(src_file.cur);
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
      pass_macro_processor(line, source_piece_has_m);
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
  piece_to = next_m = nullptr;
  fnline[0] = '\0';
  delivered = delivered_line{};
  fnfile_pending = true;
}

}  // namespace talpo
