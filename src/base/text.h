// Text read the way a text-mode stream of the classic systems read it, from
// bytes held in memory: line pieces of a bounded size, carriage returns
// dropped, and the byte 0x1A ending the text for good.
#pragma once

#include <cstddef>
#include <string_view>

namespace talpo {

struct text_cursor {
  const char* cur = nullptr;  // next byte to read
  const char* end = nullptr;  // one past the last byte
  bool ended = false;         // a 0x1A byte has been read
  // Set by text_begin: where the next carriage return and the first 0x1A
  // lie (end if none), so that a piece is known to be plain without a look
  // at its bytes. Without them every piece is looked at.
  bool tracked = false;
  const char* cr_at = nullptr;
  const char* sub_at = nullptr;
  // How many bytes from cur on are known to hold neither (0: look again).
  size_t plain_left = 0;
};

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
// other: the count can exceed the strlen of `buf`).
size_t read_line_piece(text_cursor& t, char* buf, int size);

}  // namespace talpo
