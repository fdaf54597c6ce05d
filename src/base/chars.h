// Character routines shared by every scanner of the assembler: the field
// splitter, the operand and expression scanners, the line reader and the
// macro processor. They run on nearly every byte of both passes, so they are
// inline here.
#pragma once

#include <cstdint>

namespace talpo {

namespace chars_detail {

// Character classes of the name scanners, one table lookup per character.
constexpr unsigned char NAME_START = 1;
constexpr unsigned char NAME_CHAR = 2;

struct class_table {
  unsigned char of[256];
};

constexpr class_table build_classes() {
  class_table t{};
  for (int c = 0; c < 256; ++c) {
    const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
    const bool other = (c >= '0' && c <= '9') || c == '$';
    t.of[c] = static_cast<unsigned char>((start ? NAME_START | NAME_CHAR : 0) | (other ? NAME_CHAR : 0));
  }
  return t;
}

inline constexpr class_table classes = build_classes();

// Callers pass chars widened to int (sign-extended or not) and EOF: only 0 to
// 255 index the table.
inline bool has_class(int c, unsigned char cls) {
  return static_cast<unsigned>(c) < 256u && (classes.of[c] & cls) != 0;
}

}  // namespace chars_detail

// 1 for a space, a tab or a newline.
inline int is_space(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// A space or a tab.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The first position at or after `p` that holds neither a space nor a tab.
inline const char* skip_blanks(const char* p) {
  while (is_blank(*p)) ++p;
  return p;
}

// "A" to "Z" or "a" to "z".
inline bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "A" to "Z" folded to lower case; every other character unchanged.
inline int to_lower(int c) { return static_cast<unsigned>(c) - 'A' <= unsigned{'Z' - 'A'} ? c + 32 : c; }

// True for the keyword delimiters " \t\n,+-];*".
inline bool is_keyword_delimiter(char c) {
  switch (c) {
    case ' ': case '\t': case '\n': case ',': case '+': case '-': case ']': case ';': case '*':
      return true;
    default:
      return false;
  }
}

// 1 if `text` begins with `word` (case-sensitive) and ends there or goes on
// with one of the keyword delimiters; else 0.
inline int match_word(const char* text, const char* word) {
  // The end of `text` needs no test of its own: a NUL never equals a byte of `word`.
  while (*word && *text == *word) {
    ++text;
    ++word;
  }
  if (*word) return 0;
  return *text == '\0' || is_keyword_delimiter(*text);
}

// A byte of a word in the macro syntax: 0x21 to 0x7F. Anything else (blanks,
// control characters, bytes from 0x80 up, the NUL) ends a word.
inline bool is_word_byte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x21 && u <= 0x7F;
}

// The first position at or after `p` that is not a word byte.
inline const char* skip_word(const char* p) {
  while (is_word_byte(*p)) ++p;
  return p;
}

// A symbol name begins with a letter, "_" or ".".
inline bool is_name_start(int c) { return chars_detail::has_class(c, chars_detail::NAME_START); }
// A name start, a digit or "$".
inline bool is_name_char(int c) { return chars_detail::has_class(c, chars_detail::NAME_CHAR); }

}  // namespace talpo
