#include "macro/lists.h"

#include <algorithm>
#include <cstring>

#include "base/chars.h"

namespace talpo {

namespace {

// The classes of the bytes of a list item: those that end an unquoted item
// (the NUL, white space: space, tab, newline, carriage return, vertical tab,
// form feed, and the comma), and the "M" (see arg_slots::holds_m).
constexpr uint8_t ENDS_ITEM = 1;
constexpr uint8_t CAPITAL_M = 2;
constexpr std::array<uint8_t, 256> item_bytes = [] {
  std::array<uint8_t, 256> t{};
  for (const unsigned char c : {'\0', ' ', '\t', '\n', '\r', '\v', '\f', ','}) t[c] = ENDS_ITEM;
  t['M'] = CAPITAL_M;
  return t;
}();

uint8_t item_byte(char c) { return item_bytes[static_cast<unsigned char>(c)]; }

// Where each item of a list is, counted from the list's first character.
using item_places = std::array<uint32_t, MACRO_SLOTS>;

// What split_list found besides the places of the items.
struct list_span {
  const char* begin = nullptr;  // the list's first character
  size_t size = 0;              // where the list ends: every item lies before
  unsigned given = 0;           // bit i set: item i is not empty
  bool holds_m = false;         // an item holds an "M"
};

// Splits the comma list at `p` into the places `off` and lengths `len` of
// its items (0 for an empty slot): items in ' or " quotes may hold blanks
// and commas; an unquoted item keeps 14 characters and a longer one ends the
// list; a blank after a comma ends it too. The caller's arrays are filled in
// place, since an invocation's arguments are kept in them. Each item byte is
// looked at once, for its end and for an "M" alike.
[[gnu::always_inline]] inline list_span split_list(const char* p, item_places& off, item_places& len) {
  off.fill(0);
  len.fill(0);
  p = skip_blanks(p);
  const char* const begin = p;
  unsigned given = 0;
  unsigned seen = 0;  // the classes of the item bytes met
  for (int i = 0; i < MACRO_SLOTS; ++i) {
    const char c = *p;
    const char* start = p;
    const char* stop;
    if (c == '\'' || c == '"') {
      start = ++p;
      while (*p && *p != c) seen |= item_byte(*p++);
      stop = p;
      if (*p) ++p;  // the closing quote
    } else {
      // A run longer than 14 characters is cut, and what follows the cut is
      // no comma, so the list ends there.
      for (const char* cut = p + MACRO_ITEM_CHARS; p < cut; ++p) {
        const uint8_t k = item_byte(*p);
        if (k & ENDS_ITEM) break;
        seen |= k;
      }
      if (p == start && c != ',') break;  // the end of the text or white space
      stop = p;
    }
    off[i] = static_cast<uint32_t>(start - begin);
    len[i] = static_cast<uint32_t>(stop - start);
    if (stop != start) given |= 1u << i;
    if (*p != ',') break;
    ++p;
  }
  list_span span;
  span.begin = begin;
  span.size = static_cast<size_t>(p - begin);
  span.given = given;
  span.holds_m = (seen & CAPITAL_M) != 0;
  return span;
}

}  // namespace

void parse_list(name_slots& slots, const char* p) {
  item_places off, len;
  const list_span span = split_list(p, off, len);
  for (int i = 0; i < MACRO_SLOTS; ++i) slots[i].assign(span.begin + off[i], len[i]);
}

void parse_list(arg_slots& slots, const char* p) {
  list_span span = split_list(p, slots.off, slots.len);
  if (span.size > arg_slots::TEXT_CHARS) {
    // Only a list longer than any invocation line gets here.
    span.size = arg_slots::TEXT_CHARS;
    for (int i = 0; i < MACRO_SLOTS; ++i) {
      slots.off[i] = std::min<uint32_t>(slots.off[i], arg_slots::TEXT_CHARS);
      slots.len[i] = std::min<uint32_t>(slots.len[i], arg_slots::TEXT_CHARS - slots.off[i]);
      if (slots.len[i] == 0) span.given &= ~(1u << i);
    }
    span.holds_m = std::memchr(span.begin, 'M', span.size) != nullptr;  // in what is kept
  }
  std::memcpy(slots.text, span.begin, span.size);
  std::memset(slots.text + span.size, 0, COPY_PADDING);
  slots.given = static_cast<uint8_t>(span.given);
  slots.holds_m = span.holds_m;  // found by the split, with no search of its own
}

}  // namespace talpo
