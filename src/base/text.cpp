#include "base/text.h"

#include <cstdint>
#include <cstring>

#include "base/bytes.h"

namespace talpo {

namespace {

// The first `c` in [from, end), or end.
const char* find_or_end(const char* from, const char* end, char c) {
  if (from == end) return end;  // memchr wants a real pointer, even for 0 bytes
  const void* at = std::memchr(from, c, static_cast<size_t>(end - from));
  return at ? static_cast<const char*>(at) : end;
}

// True if the `n` bytes at `p` hold a carriage return or a 0x1A, eight bytes
// at a time.
[[gnu::noinline]] bool has_special_byte(const char* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t w = load_u64(p + i);
    if (word_has_byte(w, '\r') || word_has_byte(w, 0x1A)) return true;
  }
  for (; i < n; ++i)
    if (p[i] == '\r' || p[i] == 0x1A) return true;
  return false;
}

// The plain stretch ahead of a tracked cursor: up to the next carriage
// return or the 0x1A, whichever comes first, or the end of what has been
// searched.
void measure_plain_stretch(text_cursor& t) {
  const char* stop = t.cr_at < t.sub_at ? t.cr_at : t.sub_at;
  t.plain_left = stop > t.cur ? static_cast<size_t>(stop - t.cur) : 0;
}

// Searches the next stretch of a tracked cursor's text, of at least
// `at_least` bytes from the cursor, for what has not been found before it:
// a carriage return, the 0x1A.
void search_further(text_cursor& t, size_t at_least) {
  const char* const from = t.searched_to;
  const size_t ahead = at_least > TEXT_SEARCH_AHEAD ? at_least : TEXT_SEARCH_AHEAD;
  const char* const to = static_cast<size_t>(t.end - t.cur) <= ahead ? t.end : t.cur + ahead;
  if (t.cr_at == from) t.cr_at = find_or_end(from, to, '\r');
  if (t.sub_at == from) t.sub_at = find_or_end(from, to, 0x1A);
  t.searched_to = to;
}

// A piece read slowly (one holding a carriage return just before the end
// of the searched stretch) may carry the cursor past that end. What was not
// found up to there is then looked for from the cursor on, never from
// behind it.
void catch_up_with_cursor(text_cursor& t) {
  if (t.searched_to >= t.cur) return;
  if (t.cr_at == t.searched_to || t.cr_at < t.cur) t.cr_at = t.cur;
  if (t.sub_at == t.searched_to) t.sub_at = t.cur;
  t.searched_to = t.cur;
}

// Tells text_passed of the text more than TEXT_SEARCH_AHEAD bytes behind
// the cursor.
void pass_text_behind(text_cursor& t) {
  if (!text_passed || static_cast<size_t>(t.cur - t.passed_to) <= TEXT_SEARCH_AHEAD) return;
  const char* const to = t.cur - TEXT_SEARCH_AHEAD;
  text_passed(t.passed_to, to);
  t.passed_to = to;
}

}  // namespace

void (*text_passed)(const char* from, const char* to) = nullptr;

namespace text_detail {

size_t read_piece_slowly(text_cursor& t, char* buf, size_t room) {
  size_t n = 0;
  while (n < room && t.cur < t.end) {
    const char c = *t.cur++;
    if (c == '\r') continue;
    if (c == 0x1A) {
      t.ended = true;
      break;
    }
    buf[n++] = c;
    if (c == '\n') break;
  }
  return n;
}

// A tracked cursor looks for the next carriage return only once it has
// passed the last one, and searches the next stretch of text only once it
// has reached the end of the last, so the whole text is searched once.
bool piece_is_plain(text_cursor& t, size_t span) {
  if (!t.tracked) {
    if (has_special_byte(t.cur, span)) return false;
    t.plain_left = span;  // nothing is known past the piece
    return true;
  }
  catch_up_with_cursor(t);
  for (;;) {
    if (t.cr_at < t.cur) t.cr_at = find_or_end(t.cur, t.searched_to, '\r');
    measure_plain_stretch(t);
    if (span <= t.plain_left) return true;
    // The stretch ends inside the piece: at a special byte, or where the
    // search stopped.
    const char* const stop = t.cr_at < t.sub_at ? t.cr_at : t.sub_at;
    if (stop != t.searched_to || t.searched_to == t.end) return false;
    pass_text_behind(t);
    search_further(t, span);
  }
}

}  // namespace text_detail

char* copy_line_text(const char* line, size_t size, char* to) {
  size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const bytes16 v = load16(line + i);
    store16(to + i, v);
    const int at = first_equal_either(v, '\n', '\0');
    if (at < 16) return to + i + at;
  }
  for (; i < size && line[i] != '\n' && line[i] != '\0'; ++i) to[i] = line[i];
  return to + i;
}

text_cursor text_begin(std::string_view bytes) {
  text_cursor t{bytes.data(), bytes.data() + bytes.size(), false};
  t.tracked = true;
  t.cr_at = t.sub_at = t.searched_to = t.passed_to = t.cur;
  search_further(t, 0);
  measure_plain_stretch(t);
  return t;
}

text_cursor plain_text_cursor(const char* from, const char* end) {
  text_cursor t{from, end, false};
  t.tracked = true;
  t.cr_at = t.sub_at = t.searched_to = t.passed_to = end;
  t.plain_left = static_cast<size_t>(end - from);
  return t;
}

}  // namespace talpo
