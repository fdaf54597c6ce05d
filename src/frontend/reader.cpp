#include "frontend/reader.h"

#include <algorithm>
#include <cstring>

#include "base/chars.h"
#include "base/diag.h"
#include "base/state.h"
#include "macro/defn.h"
#include "macro/expand.h"

namespace talpo {

text_cursor src_file;
char fnline[FNLINE_SIZE];

// The macro-body file is created when the run's first source is set, just
// before the first call of getline, which reads nothing without a source.
static bool fnfile_pending = true;

// The raw bytes of the source piece read last (dropped carriage returns
// aside, they are the piece), and where the next "M" of the source text lies
// (its end if none) at or after a piece asked about. A source line without
// an "M" cannot begin a definition, so scan_defn is left out for it while
// none is open; the text is searched once from one "M" to the next.
static const char* piece_from = nullptr;
static const char* piece_to = nullptr;
static const char* next_m = nullptr;

// source_line_in_file counts the newlines of the current file up to the
// source piece read last: where the file begins, how far it has counted,
// and the newlines it found.
static const char* source_begin = nullptr;
static const char* lines_counted_to = nullptr;
static int32_t newlines_counted = 0;

static const char* find_m(const char* from) {
  const void* at = from < src_file.end ? std::memchr(from, 'M', static_cast<size_t>(src_file.end - from)) : nullptr;
  return at ? static_cast<const char*>(at) : src_file.end;
}

// True if the source piece read last holds an "M".
static bool source_piece_has_m() {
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
  source_begin = lines_counted_to = src_file.cur;
  newlines_counted = 0;
}

// The cursor stands right after the piece read last, which holds at least
// one byte: the newlines before that piece's last byte are the lines before it.
int32_t source_line_in_file() {
  const char* last_byte = src_file.cur > source_begin ? src_file.cur - 1 : source_begin;
  if (last_byte > lines_counted_to) {
    newlines_counted += static_cast<int32_t>(std::count(lines_counted_to, last_byte, '\n'));
    lines_counted_to = last_byte;
  }
  return newlines_counted + 1;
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

// fetch, telling in `from_body` whether the line came from a running body,
// so that getline need not test actvdepth again (a line from the source is
// read only once no body runs).
[[gnu::always_inline]] static inline char* fetch_line(char* buf, bool& from_body) {
  from_body = true;
  while (actvdepth > 0) {
    switch (expand_next_line(buf)) {
      case body_read::line:
        return expbuf;
      case body_read::line_in_buf:
        return buf;
      case body_read::not_delivered:
        return nullptr;
      case body_read::end:
        end_running_body();  // a body's terminator line is never delivered
        break;
      case body_read::missing:
        sys_error("fetch():  fnfile returned NULL.");
        abandon_activations();  // so that later files and pass 2 are read again
        return nullptr;
    }
  }
  from_body = false;
  if (!source_line_ahead()) {
    read_line_piece(src_file, fnline, FNLINE_SIZE);
    return nullptr;
  }
  piece_from = src_file.cur;
  read_line_piece(src_file, buf, FNLINE_SIZE);
  piece_to = src_file.cur;
  return buf;
}

char* fetch(char* buf) {
  bool from_body;
  return fetch_line(buf, from_body);
}

// "!" word, blanks, macro name, arguments: starts the macro if one is defined.
// Always inlined: left to itself, the optimiser may keep it out of the line
// loop it runs in, which then costs more on every line, not only here.
[[gnu::always_inline]] static inline void invoke_macro(const char* text) {
  const char* p = skip_blanks(skip_word(text));
  const char* walked;
  defn* d = find_defn(p, walked);
  // The bytes walked are name characters, hence bytes of the word.
  if (d && init_actvfunc(d) == 0) take_arguments(skip_word(walked));
}

// An expansion longer than the statement buffer keeps what fits and its
// newline, so that the report and the listing still show one line. It is cut
// before anything acts on it: an invocation's arguments come from the line as
// delivered, so a macro that passes its own arguments on cannot grow them
// from one nesting level to the next. Gives the length it keeps.
static size_t cut_expansion(char* text, size_t len) {
  if (len < LINE_BUFFER_SIZE) return len;
  note_line_error("expanded line too long");
  text[LINE_BUFFER_SIZE - 2] = '\n';
  text[LINE_BUFFER_SIZE - 1] = '\0';
  return LINE_BUFFER_SIZE - 1;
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

char* getline(char* buf) {
  // A raw line always fits the statement buffer; only an expansion can be cut.
  static_assert(FNLINE_SIZE <= LINE_BUFFER_SIZE && FNLINE_SIZE == BODY_PIECE_SIZE);
  bool from_body;
  char* text = fetch_line(buf, from_body);
  if (!text) return nullptr;
  // A body line is delivered while its activation runs; a source line is
  // read into `buf`, and so is a body line that is sure to fit there.
  bool expanded = false;
  size_t len = 0;
  if (from_body) {
    if (fixed_fields_line) {
      // It begins with no "!".
      if (defining || expansion_may_name_macro()) scan_defn(text);
      return buf;
    }
    // Only a body line in expbuf can be too long.
    expanded = text == expbuf;
    if (expanded) len = cut_expansion(text, expansion_length());
  }
  if (text[0] == '!' && !defining)
    invoke_macro(text);
  else if (defining || (from_body ? expansion_may_name_macro() : source_piece_has_m()))
    text = scan_defn(text);  // left out where it could only return the line
  if (expanded) copy_expansion(buf, text, len);
  return buf;
}

void reader_reset() {
  src_file = text_cursor{};
  piece_from = piece_to = next_m = nullptr;
  source_begin = lines_counted_to = nullptr;
  newlines_counted = 0;
  fnline[0] = '\0';
  fnfile_pending = true;
}

}  // namespace talpo
