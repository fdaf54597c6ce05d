// Comma lists of the macro syntax: the parameter names of a MACRO line, the
// local names of a LOCAL line and the arguments of an invocation, each up to
// 7 items separated by commas with no blank beside a comma. An item is a run
// of up to 14 characters, or a text in ' or " quotes that may hold blanks and
// commas. The module owns no state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/state.h"

namespace talpo {

constexpr int MACRO_SLOTS = 7;        // parameters, locals or arguments per list
constexpr int MACRO_ITEM_CHARS = 14;  // an unquoted list item keeps at most this many

// Bytes of padding behind the texts that expansion copies from (an argument
// list, the literal pieces of a body form, a generated label), so that it
// can copy them in blocks.
constexpr size_t COPY_PADDING = 16;

// The items of one comma list; an empty slot holds the empty text. Quoted
// items are kept whole.
using name_slots = std::array<std::string, MACRO_SLOTS>;

// The items of an invocation's argument list, as pieces of one copy of the
// list's text in a fixed buffer: no string per item. An invocation line is at
// most one statement buffer long, and so is its list.
struct arg_slots {
  static constexpr size_t TEXT_CHARS = LINE_BUFFER_SIZE;
  char text[TEXT_CHARS + COPY_PADDING] = {};  // the list as written, then NULs
  std::array<uint32_t, MACRO_SLOTS> off{};    // where each item begins in text
  std::array<uint32_t, MACRO_SLOTS> len{};    // its length; 0 for an empty slot
  uint8_t given = 0;                          // bit i set: argument i is given (not empty)
  bool holds_m = false;                       // the list holds an "M" (see body_line::holds_m)
  std::string_view item(int i) const { return {text + off[i], len[i]}; }
};

// Fills all 7 slots from the comma list at `p` (blanks before it are passed
// over): items in ' or " quotes may hold blanks and commas; an unquoted item
// keeps 14 characters and a longer one ends the list; a blank after a comma
// ends it too, and so does the end of the text. Unused slots are emptied.
void parse_list(name_slots& slots, const char* p);

// The same for an invocation's arguments, which also notes the items given
// and whether they hold an "M". A list that does not fit
// arg_slots::TEXT_CHARS keeps what fits.
void parse_list(arg_slots& slots, const char* p);

}  // namespace talpo
