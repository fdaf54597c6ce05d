#include "frontend/fields.h"

#include "base/chars.h"
#include "base/state.h"
#include "macro/defn.h"
#include "macro/expand.h"

namespace talpo {

namespace {

// A line that begins with "." has its first 20 characters skipped.
constexpr int DOT_LINE_SKIP = 20;

// The bytes that end a label or mnemonic word (NUL and the is_space
// characters), which are also the only bytes where the operand can end, in
// one table: the copy loops run for every line of both passes.
constexpr bool ends_word(unsigned char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\n'; }

struct word_end_table {
  bool at[256];
};

constexpr word_end_table build_word_end_table() {
  word_end_table t{};
  for (int c = 0; c < 256; ++c) t.at[c] = ends_word(static_cast<unsigned char>(c));
  return t;
}

constexpr word_end_table word_end = build_word_end_table();

bool is_word_end(char c) { return word_end.at[static_cast<unsigned char>(c)]; }

// At a word end: the operand ends at the newline or the NUL, or where a blank
// is followed by ";" and a delimiter; only a blank can begin a match of " ;"
// or "\t;", so the keyword test runs only there.
bool operand_ends_at(const char* p) {
  if (*p == '\0' || *p == '\n') return true;
  return p[1] == ';' && match_word(p, *p == ' ' ? " ;" : "\t;");
}

}  // namespace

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
  while (!is_word_end(*p)) label_field[n++] = *p++;
  if (n > 0 && label_field[n - 1] == ':') --n;
  label_field[n] = '\0';

  p = skip_blanks(p);
  n = 0;
  for (; !is_word_end(*p); ++p)
    if (n < MNEMONIC_CHARS) mnemonic_field[n++] = static_cast<char>(to_lower(static_cast<unsigned char>(*p)));
  mnemonic_field[n] = '\0';

  p = skip_blanks(p);
  n = 0;
  for (;;) {
    while (!is_word_end(*p)) operand_field[n++] = *p++;
    if (operand_ends_at(p)) break;
    operand_field[n++] = *p++;
  }
  operand_field[n] = '\0';
  return 1;
}

}  // namespace talpo
