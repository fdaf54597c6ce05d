#include "base/text.h"

#include <cstring>

namespace talpo {

text_cursor text_begin(std::string_view bytes) {
  return text_cursor{bytes.data(), bytes.data() + bytes.size(), false};
}

namespace {

// The byte-at-a-time rules, for a piece that holds a carriage return or 0x1A.
int read_piece_slowly(text_cursor& t, char* buf, int room) {
  int n = 0;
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

}  // namespace

// Most pieces are a whole line without a carriage return: found with memchr
// and copied with one memcpy.
bool read_line_piece(text_cursor& t, char* buf, int size) {
  int n = 0;
  if (!t.ended) {
    const int room = size - 1;
    const size_t left = static_cast<size_t>(t.end - t.cur);
    size_t span = left < static_cast<size_t>(room) ? left : static_cast<size_t>(room);
    if (const void* nl = std::memchr(t.cur, '\n', span))
      span = static_cast<size_t>(static_cast<const char*>(nl) - t.cur) + 1;
    if (!std::memchr(t.cur, '\r', span) && !std::memchr(t.cur, 0x1A, span)) {
      std::memcpy(buf, t.cur, span);
      t.cur += span;
      n = static_cast<int>(span);
    } else {
      n = read_piece_slowly(t, buf, room);
    }
  }
  buf[n] = '\0';
  return n > 0;
}

}  // namespace talpo
