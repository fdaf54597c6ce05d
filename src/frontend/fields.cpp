#include "frontend/fields.h"

#include "base/chars.h"
#include "base/state.h"
#include "macro/defn.h"
#include "macro/expand.h"

namespace talpo {

// A line that begins with "." has its first 20 characters skipped.
constexpr int DOT_LINE_SKIP = 20;

// The operand ends at the newline or where a blank is followed by ";" and a delimiter.
static bool operand_ends_at(const char* p) {
  return *p == '\0' || *p == '\n' || match_word(p, " ;") || match_word(p, "\t;");
}

uint16_t split_fields() {
  report_line_errors();  // found while the line was read, before it was the statement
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

}  // namespace talpo
