#include "base/chars.h"

namespace talpo {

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
  if (*word) return 0;
  return *text == '\0' || is_keyword_delimiter(*text);
}

const char* skip_word(const char* p) {
  while (is_word_byte(*p)) ++p;
  return p;
}

bool is_name_start(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.'; }

bool is_name_char(int c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '$'; }

}  // namespace talpo
