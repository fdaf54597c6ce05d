#include "base/text.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace talpo {

namespace {

// The first `c` in [from, end), or end.
const char* find_or_end(const char* from, const char* end, char c) {
  if (from == end) return end;  // memchr wants a real pointer, even for 0 bytes
  const void* at = std::memchr(from, c, static_cast<size_t>(end - from));
  return at ? static_cast<const char*>(at) : end;
}

// The byte-at-a-time rules, for a piece that holds a carriage return or 0x1A
// (out of line, like the other rare path: the common path keeps its registers).
[[gnu::noinline]] size_t read_piece_slowly(text_cursor& t, char* buf, size_t room) {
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

// True if any byte of the word `w` equals `b` (the classic zero-byte test on
// w XOR b-repeated; exact as a yes/no answer).
bool word_has_byte(uint64_t w, unsigned char b) {
  const uint64_t x = w ^ (0x0101010101010101ull * b);
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// Sixteen bytes as one value of the compiler's vector extension (gcc and
// clang; SSE2 on x86-64, plain words elsewhere).
typedef char bytes16 __attribute__((vector_size(16)));
typedef uint64_t halves __attribute__((vector_size(16)));

// The index of the first byte that is 0xFF in `mask` (a comparison of 16
// bytes), or 16.
int first_set(halves mask) {
  if (mask[0]) return std::countr_zero(mask[0]) >> 3;
  if (mask[1]) return 8 + (std::countr_zero(mask[1]) >> 3);
  return 16;
}

// The index of the first byte of `v` equal to `c`, or 16.
int first_equal(bytes16 v, char c) { return first_set(reinterpret_cast<halves>(v == c)); }

// Copies the bytes at `from` into `buf` up to and including the first
// newline, at most `limit` of them, and returns how many. Sixteen bytes are
// loaded, stored and searched at a time: one pass, where a memchr and a
// memcpy would each cost a call and a pass on a line of a few words.
size_t copy_to_newline(const char* from, size_t limit, char* buf) {
  static_assert(std::endian::native == std::endian::little, "the first byte must be the lowest");
  size_t i = 0;
  for (; i + 16 <= limit; i += 16) {
    bytes16 v;
    std::memcpy(&v, from + i, 16);
    std::memcpy(buf + i, &v, 16);
    const int at = first_equal(v, '\n');
    if (at < 16) return i + static_cast<size_t>(at) + 1;
  }
  // Fewer than 16 bytes before the limit (the end of the text is near): one
  // word of 8 if there is room for it, then single bytes.
  if (i + 8 <= limit) {
    uint64_t w;
    std::memcpy(&w, from + i, 8);
    std::memcpy(buf + i, &w, 8);
    const uint64_t x = w ^ 0x0A0A0A0A0A0A0A0Aull;  // zero bytes where the newlines are
    const uint64_t nl = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
    if (nl) return i + static_cast<size_t>(std::countr_zero(nl) >> 3) + 1;
    i += 8;
  }
  for (; i < limit; ++i) {
    buf[i] = from[i];
    if (from[i] == '\n') return i + 1;
  }
  return limit;
}

// True if the `n` bytes at `p` hold a carriage return or a 0x1A, eight bytes
// at a time.
[[gnu::noinline]] bool has_special_byte(const char* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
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

// True if the `span` bytes at the cursor hold no carriage return and no
// 0x1A, once the plain stretch known ahead is too short; then plain_left
// covers them. A tracked cursor looks for the next carriage return only once
// it has passed the last one, so the whole text is searched once.
[[gnu::noinline]] bool piece_is_plain(text_cursor& t, size_t span) {
  if (!t.tracked) {
    if (has_special_byte(t.cur, span)) return false;
    t.plain_left = span;  // nothing is known past the piece
    return true;
  }
  if (t.cr_at < t.cur) t.cr_at = find_or_end(t.cur, t.end, '\r');
  measure_plain_stretch(t);
  return span <= t.plain_left;
}

}  // namespace

char* copy_line_text(const char* line, size_t size, char* to) {
  size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    bytes16 v;
    std::memcpy(&v, line + i, 16);
    std::memcpy(to + i, &v, 16);
    const int at = first_set(reinterpret_cast<halves>((v == '\n') | (v == '\0')));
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

// Most pieces are a whole line without a carriage return: copied at once,
// then checked for the special bytes (and read again slowly if it has one).
size_t read_line_piece(text_cursor& t, char* buf, int size) {
  size_t n = 0;
  if (!t.ended) {
    const size_t room = static_cast<size_t>(size - 1);
    const size_t left = static_cast<size_t>(t.end - t.cur);
    n = copy_to_newline(t.cur, left < room ? left : room, buf);
    if (n <= t.plain_left || piece_is_plain(t, n)) [[likely]] {
      t.cur += n;
      t.plain_left -= n;
    } else {
      n = read_piece_slowly(t, buf, room);
      t.plain_left = 0;
    }
  }
  buf[n] = '\0';
  return n;
}

}  // namespace talpo
