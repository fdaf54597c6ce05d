#include "base/text.h"

#include <cstring>

namespace talpo {

text_cursor text_begin(std::string_view bytes) {
  return text_cursor{bytes.data(), bytes.data() + bytes.size(), false};
}

bool read_line_piece(text_cursor& t, char* buf, int size) {
  int n = 0;
  if (!t.ended) {
    const int room = size - 1;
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
  }
  buf[n] = '\0';
  return n > 0;
}

}  // namespace talpo
