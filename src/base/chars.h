// Character routines shared by every scanner of the assembler: the field
// splitter, the operand and expression scanners, the line reader and the
// macro processor.
#pragma once

namespace talpo {

// 1 for a space, a tab or a newline.
int is_space(int c);

// The first position at or after `p` that holds neither a space nor a tab.
const char* skip_blanks(const char* p);

// "A" to "Z" folded to lower case; every other character unchanged.
int to_lower(int c);

// True for the keyword delimiters " \t\n,+-];*".
bool is_keyword_delimiter(char c);

// 1 if `text` begins with `word` (case-sensitive) and ends there or goes on
// with one of the keyword delimiters; else 0.
int match_word(const char* text, const char* word);

// A byte of a word in the macro syntax: 0x21 to 0x7F. Anything else (blanks,
// control characters, bytes from 0x80 up, the NUL) ends a word.
inline bool is_word_byte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x21 && u <= 0x7F;
}

// The first position at or after `p` that is not a word byte.
const char* skip_word(const char* p);

// A symbol name begins with a letter, "_" or ".".
bool is_name_start(int c);
// A name start, a digit or "$".
bool is_name_char(int c);

}  // namespace talpo
