// Statement fields: splits each delivered line into label, mnemonic and
// operand, and the character routines that the scanners share.
#pragma once

#include <cstdint>

namespace talpo {

constexpr int LINE_BUFFER_SIZE = 129;  // the line, normally ending in "\n", and a NUL
constexpr int MNEMONIC_CHARS = 6;      // longer mnemonic words are cut and match nothing

// The line as delivered by getline.
extern char line_buffer[LINE_BUFFER_SIZE];
// The first word of the line without one trailing ":"; kept whole, however long.
extern char label_field[LINE_BUFFER_SIZE + 1];
// The second word, folded to lower case, at most 6 characters.
extern char mnemonic_field[MNEMONIC_CHARS + 1];
// The rest of the line up to the comment or the newline.
extern char operand_field[LINE_BUFFER_SIZE + 1];

// Splits line_buffer into the three fields. Returns 1 for a statement, 0 for
// a line that is only listed (comment, empty line, macro call or definition).
uint16_t split_fields();

// 1 for a space, a tab or a newline.
int is_space(int c);

// The first position at or after `p` that holds neither a space nor a tab.
const char* skip_blanks(const char* p);

// "A" to "Z" folded to lower case; every other character unchanged.
int to_lower(int c);

// 1 if `text` begins with `word` (case-sensitive) and ends there or goes on
// with one of the keyword delimiters " \t\n,+-];*"; else 0.
int match_word(const char* text, const char* word);

// Back to the state of a fresh process.
void fields_reset();

}  // namespace talpo
