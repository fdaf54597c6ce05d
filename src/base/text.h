// Text read the way a DOS-style text-mode stream reads it, from
// bytes held in memory: line pieces of a bounded size, carriage returns
// dropped, and the byte 0x1A ending the text for good.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/bytes.h"

namespace talpo {

// How far ahead of the cursor a tracked cursor looks for the special bytes
// at once: the text is searched a stretch at a time, so that a search does
// not touch the whole of a large text at its start.
constexpr size_t TEXT_SEARCH_AHEAD = size_t{1} << 20;

struct text_cursor {
  const char* cur = nullptr;  // next byte to read
  const char* end = nullptr;  // one past the last byte
  bool ended = false;         // a 0x1A byte has been read
  // Set by text_begin: where the next carriage return and the first 0x1A
  // lie, or searched_to if the text has none before it, so that a piece is
  // known to be plain without a look at its bytes. Without them every piece
  // is looked at.
  bool tracked = false;
  const char* cr_at = nullptr;
  const char* sub_at = nullptr;
  const char* searched_to = nullptr;  // how far the text has been searched
  const char* passed_to = nullptr;    // how far text_passed has been told of
  // How many bytes from cur on are known to hold neither (0: look again).
  size_t plain_left = 0;
};

// Called, where set, with text a tracked cursor has left behind, at least
// TEXT_SEARCH_AHEAD bytes before it, each time it searches further: the
// holder of the bytes may give their memory back for a while, as long as
// they read the same when they are read again (the pages of a mapped file).
// Each byte is passed once, in order.
extern void (*text_passed)(const char* from, const char* to);

// A cursor at the start of `bytes`, which must outlive it; it keeps track of
// the special bytes ahead of it.
text_cursor text_begin(std::string_view bytes);

// A cursor over [from, end), bytes known to hold no carriage return and no
// 0x1A (text that read_line_piece has already delivered once).
text_cursor plain_text_cursor(const char* from, const char* end);

// Copies the text of the line at `line` (`size` bytes of room, holding a
// NUL) up to its newline or its NUL, whichever comes first, to `to`, and
// returns the end of the copy. Whole blocks are stored, so up to `size`
// bytes at `to` may be overwritten.
char* copy_line_text(const char* line, size_t size, char* to);

// Reads one line piece into `buf`: at most size-1 characters, up to and
// including a newline, then a NUL. Returns the number of bytes read, 0 with
// `buf` empty when nothing was read (a NUL byte in the text is read like any
// other: the count can exceed the strlen of `buf`). Defined below.
inline size_t read_line_piece(text_cursor& t, char* buf, int size);

// ---- The parts of read_line_piece; only it and this module use them.
namespace text_detail {

// Copies the bytes at `from` into `buf` up to and including the first
// newline, at most `limit` of them, and returns how many. Sixteen bytes are
// loaded, stored and searched at a time: one pass, where a memchr and a
// memcpy would each cost a call and a pass on a line of a few words.
inline size_t copy_to_newline(const char* from, size_t limit, char* buf) {
  size_t i = 0;
  for (; i + 16 <= limit; i += 16) {
    const bytes16 v = load16(from + i);
    store16(buf + i, v);
    const int at = first_equal(v, '\n');
    if (at < 16) return i + static_cast<size_t>(at) + 1;
  }
  // Fewer than 16 bytes before the limit (the end of the text is near): one
  // word of 8 if there is room for it, then single bytes.
  if (i + 8 <= limit) {
    const uint64_t w = load_u64(from + i);
    std::memcpy(buf + i, &w, 8);
    if (const uint64_t nl = bytes_equal(w, '\n')) return i + static_cast<size_t>(first_flagged(nl)) + 1;
    i += 8;
  }
  for (; i < limit; ++i) {
    buf[i] = from[i];
    if (from[i] == '\n') return i + 1;
  }
  return limit;
}

// The byte-at-a-time rules, for a piece that holds a carriage return or
// 0x1A; out of line, like the other rare path, so that the common path stays small.
[[gnu::noinline]] size_t read_piece_slowly(text_cursor& t, char* buf, size_t room);

// True if the `span` bytes at the cursor hold no carriage return and no
// 0x1A, once the plain stretch known ahead is too short; then plain_left
// covers them.
[[gnu::noinline]] bool piece_is_plain(text_cursor& t, size_t span);

}  // namespace text_detail

// Most pieces are a whole line without a carriage return: copied at once,
// then checked for the special bytes (and read again slowly if it has one).
inline size_t read_line_piece(text_cursor& t, char* buf, int size) {
  size_t n = 0;
  if (!t.ended) {
    const size_t room = static_cast<size_t>(size - 1);
    const size_t left = static_cast<size_t>(t.end - t.cur);
    n = text_detail::copy_to_newline(t.cur, left < room ? left : room, buf);
    if (n <= t.plain_left || text_detail::piece_is_plain(t, n)) [[likely]] {
      t.cur += n;
      t.plain_left -= n;
    } else {
      n = text_detail::read_piece_slowly(t, buf, room);
      t.plain_left = 0;
    }
  }
  buf[n] = '\0';
  return n;
}


}  // namespace talpo
