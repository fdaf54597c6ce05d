#include "frontend/fields.h"

#include "macro/macro.h"

namespace talpo {

char line_buffer[LINE_BUFFER_SIZE];
char label_field[LINE_BUFFER_SIZE + 1];
char mnemonic_field[MNEMONIC_CHARS + 1];
char operand_field[LINE_BUFFER_SIZE + 1];

// A line that begins with "." has its first 20 characters skipped.
constexpr int DOT_LINE_SKIP = 20;

int is_space(int c) { return c == ' ' || c == '\t' || c == '\n'; }

const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

int to_lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

static bool is_keyword_delimiter(char c) {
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

// The operand ends at the newline or where a blank is followed by ";" and a delimiter.
static bool operand_ends_at(const char* p) {
  return *p == '\0' || *p == '\n' || match_word(p, " ;") || match_word(p, "\t;");
}

uint16_t split_fields() {
  label_field[0] = mnemonic_field[0] = operand_field[0] = '\0';
  const char first = line_buffer[0];
  if (first == ';' || first == '\n') return 0;
  if (first == '!' || defining) return 0;

  const char* p = line_buffer;
  if (first == '.') {
    // Nothing is left to scan on a shorter line: an empty statement.
    for (int i = 0; i < DOT_LINE_SKIP; ++i, ++p)
      if (*p == '\0') return 1;
  }

  int n = 0;
  while (*p && !is_space(static_cast<unsigned char>(*p))) label_field[n++] = *p++;
  if (n > 0 && label_field[n - 1] == ':') --n;
  label_field[n] = '\0';

  p = skip_blanks(p);
  n = 0;
  for (; *p && !is_space(static_cast<unsigned char>(*p)); ++p)
    if (n < MNEMONIC_CHARS) mnemonic_field[n++] = static_cast<char>(to_lower(static_cast<unsigned char>(*p)));
  mnemonic_field[n] = '\0';

  p = skip_blanks(p);
  n = 0;
  while (!operand_ends_at(p)) operand_field[n++] = *p++;
  operand_field[n] = '\0';
  return 1;
}

void fields_reset() {
  line_buffer[0] = label_field[0] = mnemonic_field[0] = operand_field[0] = '\0';
}

}  // namespace talpo
