/*
 * Classifies, folds and steps over characters for the scanners, independent of the C locale. Name
 * tests go through a 256-entry table built at compile time, while the other routines compare bytes
 * directly. The skip routines take no length, so their text must end in a NUL.
 */
#include "base/chars.h"

namespace talpo {

namespace {

// Character classes of the name scanners, one table lookup per character:
// the evaluator tests every character of every name in both passes.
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
    // A letter gets both bits, 1 | 2 = 3, and a digit only 2: "a1" can be a name, but "1a" cannot
    // start one.
    t.of[c] = static_cast<unsigned char>((start ? NAME_START | NAME_CHAR : 0) | (other ? NAME_CHAR : 0));
  }
  return t;
}

constexpr class_table classes = build_classes();

bool has_class(int c, unsigned char cls) { return c >= 0 && c < 256 && (classes.of[c] & cls) != 0; }

}  // namespace

int is_space(int c) { return c == ' ' || c == '\t' || c == '\n'; }

const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

int to_lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool is_keyword_delimiter(char c) {
  switch (c) {
    case ' ': case '\t': case '\n': case ',': case '+': case '-': case ']': case ';': case '*':
      return true;
    default:
      return false;
  }
}

int match_word(const char* text, const char* word) {
  while (*text && *word && *text == *word) {
    ++text;
    ++word;
  }
  // Bytes left in the word mean no match: "ab" against "abc" gives 0, while "abc,x" gives 1.
  if (*word) return 0;
  return *text == '\0' || is_keyword_delimiter(*text);
}

const char* skip_word(const char* p) {
  while (is_word_byte(*p)) ++p;
  return p;
}

bool is_name_start(int c) { return has_class(c, NAME_START); }

bool is_name_char(int c) { return has_class(c, NAME_CHAR); }

}  // namespace talpo
