// The rules by which a line splits into the three fields of a statement:
// the first bytes that make a line one that is only listed, where a word
// ends, the one ":" a label loses, the bytes of a mnemonic word that are
// kept, and where a comment begins. The field splitter (frontend/fields)
// applies them to every line; the macro body layout (macro/layout) applies
// them to the literal pieces of a body line, to foresee the fields of the
// lines that the body delivers. The module owns no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/chars.h"
#include "base/state.h"

namespace talpo {

// ---- First bytes.

// A line that begins with ";" (a comment), a newline (an empty line) or "!"
// (a macro invocation) is only listed, never assembled.
constexpr uint64_t ONLY_LISTED_FIRST_BYTES = 1ull << ';' | 1ull << '\n' | 1ull << '!';
inline bool is_only_listed_first(char first) {
  const unsigned char c = static_cast<unsigned char>(first);
  return c < 64 && ((ONLY_LISTED_FIRST_BYTES >> c) & 1);
}

// A line that begins with "." has this many characters skipped before its
// label; a line of no more is an empty statement.
constexpr int DOT_LINE_SKIP = 20;

// ---- Words.

// The bytes that end a label or mnemonic word (NUL, space, tab, newline),
// which are also the only bytes where an operand can end. All lie below 0x21.
constexpr uint64_t FIELD_WORD_END_BITS = 1ull << '\0' | 1ull << ' ' | 1ull << '\t' | 1ull << '\n';
inline bool is_field_word_end(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 64 && ((FIELD_WORD_END_BITS >> u) & 1);
}

// The length of the label whose first word has `n` bytes at `word`: one ":"
// at its end is not part of it ("loop::" is the label "loop:").
inline size_t label_length(const char* word, size_t n) { return n > 0 && word[n - 1] == ':' ? n - 1 : n; }

// A mnemonic word keeps its first MNEMONIC_CHARS bytes (a longer one matches
// no mnemonic): as one integer, the mnemonic key, the first byte lowest and
// zero bytes after a shorter word; KEPT_MNEMONIC_BYTES masks them in a word.
constexpr uint64_t KEPT_MNEMONIC_BYTES = (uint64_t{1} << (8 * MNEMONIC_CHARS)) - 1;
static_assert(MNEMONIC_CHARS < 8);

// The key of the mnemonic word of `n` bytes at `word`.
inline uint64_t mnemonic_key_of(const char* word, size_t n) {
  return pack_low_bytes(word, n < MNEMONIC_CHARS ? n : MNEMONIC_CHARS);
}

// The bytes of mnemonic_field for the key `key`: folded to lower case.
inline uint64_t folded_mnemonic(uint64_t key) { return lower_case_word(key); }

// ---- The operand's end.

// A comment begins at a blank followed by ";" and then the end of the text
// or a keyword delimiter: `blank` points at a space or a tab.
inline bool comment_follows(const char* blank) {
  return blank[1] == ';' && (blank[2] == '\0' || is_keyword_delimiter(blank[2]));
}

// The operand ends at a NUL, at a newline, or at a blank where a comment
// begins; it may hold other blanks.
inline bool operand_ends_at(const char* p) {
  return *p == '\0' || *p == '\n' || (is_blank(*p) && comment_follows(p));
}

// ---- Fields foreseen from a macro body's layout.

// How much of a line's fields a macro body line's layout foresees: nothing
// (the splitter scans the line); all but where the operand ends, which the
// splitter's scan of the operand finds; or all, the operand running to the
// line's closing newline.
enum class foreseen : uint8_t { nothing, all_but_operand_end, all };

// The fields of a line as the splitter would find them, foreseen.
struct foreseen_fields {
  uint64_t key = 0;         // the mnemonic key
  uint64_t folded = 0;      // the bytes of mnemonic_field, NUL padded
  uint8_t label_len = 0;    // the label's length (without one ":")
  uint8_t operand_at = 0;   // where the operand begins in the line
  foreseen known = foreseen::nothing;
};

}  // namespace talpo
