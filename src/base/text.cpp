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
// return or the 0x1A, whichever comes first.
void measure_plain_stretch(text_cursor& t) {
  const char* stop = t.cr_at < t.sub_at ? t.cr_at : t.sub_at;
  t.plain_left = stop > t.cur ? static_cast<size_t>(stop - t.cur) : 0;
}

}  // namespace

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
// passed the last one, so the whole text is searched once.
bool piece_is_plain(text_cursor& t, size_t span) {
  if (!t.tracked) {
    if (has_special_byte(t.cur, span)) return false;
    t.plain_left = span;  // nothing is known past the piece
    return true;
  }
  if (t.cr_at < t.cur) t.cr_at = find_or_end(t.cur, t.end, '\r');
  measure_plain_stretch(t);
  return span <= t.plain_left;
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
  t.cr_at = find_or_end(t.cur, t.end, '\r');
  t.sub_at = find_or_end(t.cur, t.end, 0x1A);
  measure_plain_stretch(t);
  return t;
}

text_cursor plain_text_cursor(const char* from, const char* end) {
  text_cursor t{from, end, false};
  t.tracked = true;
  t.cr_at = t.sub_at = end;
  t.plain_left = static_cast<size_t>(end - from);
  return t;
}

}  // namespace talpo
