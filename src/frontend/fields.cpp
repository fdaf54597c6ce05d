#include "frontend/fields.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/bytes.h"
#include "base/chars.h"
#include "base/state.h"
#include "base/statement.h"

namespace talpo {

uint64_t mnemonic_key = 0;

namespace {

// is_field_word_end of a byte known to be below 0x21, as one bit test.
bool is_word_end_control(char c) { return (FIELD_WORD_END_BITS >> static_cast<unsigned char>(c)) & 1; }

// ---- Eight bytes at a time. The splitter runs on every line of both passes;
// a label, a mnemonic or an operand is found and copied a word at a time.

// The flags of the bytes of `w` below 0x21: the word ends and the other
// control characters (only the lowest flag is exact).
uint64_t control_bytes(uint64_t w) { return bytes_below(w, 0x21); }

// One past the last byte of line_buffer: a word is loaded only below it.
const char* const line_end = line_buffer + LINE_BUFFER_SIZE;

// The position of the next word end at or after `from`. With `to` (COPY),
// the bytes before it are copied there too, `to` moving in step; whole words
// are stored, so up to 7 bytes past the copy are overwritten: the caller's
// buffer must reach as far past `to` as line_buffer reaches past `from`
// (every field is at least as long as line_buffer and starts no later in it).
template <bool COPY>
[[gnu::always_inline]] inline const char* scan_word(const char* from, char* to) {
  while (from + 8 <= line_end) {
    uint64_t w;
    std::memcpy(&w, from, 8);
    if constexpr (COPY) std::memcpy(to, &w, 8);
    const uint64_t flags = control_bytes(w);
    if (flags == 0) {
      from += 8;
      if constexpr (COPY) to += 8;
      continue;
    }
    const int at = first_flagged(flags);
    if (is_word_end_control(from[at])) return from + at;
    from += at + 1;  // another control character belongs to the word
    if constexpr (COPY) to += at + 1;
  }
  for (; !is_field_word_end(*from); ++from)
    if constexpr (COPY) *to++ = *from;
  return from;
}

static_assert(sizeof mnemonic_field == MNEMONIC_CHARS + 1);

// Stores the key `key` and, folded to lower case, mnemonic_field.
void set_mnemonic(uint64_t key) {
  mnemonic_key = key;
  const uint64_t folded = folded_mnemonic(key);
  std::memcpy(mnemonic_field, &folded, sizeof mnemonic_field);
}

// Splits off the mnemonic word at `p`: fills mnemonic_field (its first
// MNEMONIC_CHARS characters in lower case, padded with NULs) and
// mnemonic_key, and returns the position of the word end.
const char* split_mnemonic(const char* p) {
  if (p + 8 <= line_end) {
    // Most mnemonics end inside the word loaded for their key, at its first
    // control byte; the flag of that byte, moved to its lowest bit, less
    // one, masks the bytes before it without a shift by a count.
    uint64_t w;
    std::memcpy(&w, p, 8);
    const uint64_t flags = control_bytes(w);
    const int at = first_flagged(flags);  // 8: none
    if (at < 8 && is_word_end_control(p[at])) {
      set_mnemonic(w & (((flags & (0 - flags)) >> 7) - 1) & KEPT_MNEMONIC_BYTES);
      return p + at;
    }
  }
  const char* end = scan_word<false>(p, nullptr);
  set_mnemonic(mnemonic_key_of(p, static_cast<size_t>(end - p)));
  return end;
}

// The first byte at or after `p` (in line_buffer) that is neither a space
// nor a tab. Most runs are one blank; lines laid out in columns have runs of
// many, which are tested sixteen bytes at a time.
[[gnu::always_inline]] inline const char* skip_blank_run(const char* p) {
  if (!is_blank(p[0])) return p;
  if (!is_blank(p[1])) return p + 1;
  while (p + 16 <= line_end) {
    const uint32_t others = ~blank_bits(load16(p)) & 0xFFFF;
    if (others != 0) return p + std::countr_zero(others);
    p += 16;
  }
  return skip_blanks(p);
}

// skip_blank_run for the blanks at `p` inside the operand, whose bytes are
// copied to `to` as they are passed (whole blocks, as split_operand stores).
[[gnu::always_inline]] inline const char* copy_blank_run(const char* p, char* to) {
  for (; p + 16 <= line_end; p += 16, to += 16) {
    const bytes16 v = load16(p);
    store16(to, v);
    const uint32_t others = ~blank_bits(v) & 0xFFFF;
    if (others != 0) return p + std::countr_zero(others);
  }
  for (; is_blank(*p); ++p) *to++ = *p;
  return p;
}

// The operand from `from` (its first byte, not a blank) to its end, copied
// to operand_field a word at a time; each control byte is tested once for
// the end. Whole words are stored: operand_field is longer than the rest of
// line_buffer from `from`, as scan_word requires.
[[gnu::always_inline]] inline void split_operand(const char* from) {
  char* to = operand_field;
  const char* p = from;
  while (p + 8 <= line_end) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    std::memcpy(to, &w, 8);
    const uint64_t flags = control_bytes(w);
    if (flags == 0) {
      p += 8;
      to += 8;
      continue;
    }
    const int at = first_flagged(flags);
    if (is_blank(p[at]) && is_blank(p[at + 1])) {
      // A run of blanks, as before a trailing comment in its column: passed
      // in one step, since only its last blank can begin a comment.
      const char* const run_end = copy_blank_run(p + at + 1, to + at + 1);
      to += run_end - p;
      p = run_end;
      if (comment_follows(p - 1)) {
        to[-1] = '\0';
        return;
      }
      continue;
    }
    if (operand_ends_at(p + at)) {
      to[at] = '\0';
      return;
    }
    p += at + 1;  // a blank inside the operand, or another control character
    to += at + 1;
  }
  // The last bytes of the buffer, one at a time.
  for (; !operand_ends_at(p); ++p) *to++ = *p;
  *to = '\0';
}

// ---- The first 32 bytes of a statement at once. Nearly every line has its
// label and mnemonic there, and most lines end there too: one look at the
// window finds every field boundary, and each field is copied in two
// 16-byte stores, in place of a scan per word.
constexpr int WINDOW = 32;
static_assert(DOT_LINE_SKIP + 2 * WINDOW + 8 <= LINE_BUFFER_SIZE,
              "the window, and a copy of it from inside it, lie within line_buffer");
static_assert(sizeof label_field >= 2 * WINDOW && sizeof operand_field >= WINDOW);

// Bit i stands for byte i of the window.
struct window_classes {
  uint64_t line_ends;  // NUL or newline
  uint64_t blanks;     // space or tab
};

window_classes classify_window(const char* p) {
  const bytes32 v = load32(p);
  return {equal_either(v, '\0', '\n'), equal_either(v, ' ', '\t')};
}

// Splits the statement at `p` if its label and mnemonic both end inside the
// window (else returns false, having written no field); the operand is
// handed to split_operand when it runs past the window.
bool split_in_window(const char* p) {
  const window_classes c = classify_window(p);
  constexpr uint64_t PAST_WINDOW = uint64_t{1} << WINDOW;
  const uint64_t word_ends = c.line_ends | c.blanks | PAST_WINDOW;
  const uint64_t non_blanks = ~c.blanks;  // holds PAST_WINDOW too
  const int label_end = std::countr_zero(word_ends);  // 0 for a line that begins with a blank
  const int mnemonic = first_bit_from(non_blanks, label_end);
  const int mnemonic_end = first_bit_from(word_ends, mnemonic);
  if (mnemonic_end >= WINDOW) return false;

  std::memcpy(label_field, p, WINDOW);
  label_field[label_length(p, static_cast<size_t>(label_end))] = '\0';

  uint64_t w;
  std::memcpy(&w, p + mnemonic, 8);
  set_mnemonic(low_bytes(w, static_cast<size_t>(std::min(mnemonic_end - mnemonic, MNEMONIC_CHARS))));

  const int operand = first_bit_from(non_blanks, mnemonic_end);
  const int line_end = first_bit_from(c.line_ends | PAST_WINDOW, operand);
  if (line_end >= WINDOW) {
    // The blanks after the mnemonic may run on past the window, where
    // `operand` stops: split_operand must start at the operand's first byte.
    split_operand(skip_blank_run(p + operand));
    return true;
  }
  // A comment can begin only at a blank inside the operand, and before
  // line_end, so the byte after the blank is inside the window too.
  uint64_t blanks = c.blanks & (~uint64_t{0} << operand) & ((uint64_t{1} << line_end) - 1);
  int end = line_end;
  for (; blanks; blanks &= blanks - 1) {
    const int at = std::countr_zero(blanks);
    if (comment_follows(p + at)) {
      end = at;
      break;
    }
  }
  std::memcpy(operand_field, p + operand, WINDOW);
  operand_field[end - operand] = '\0';
  return true;
}

// Empty fields and no key, for a line that is not scanned; returns `result`.
uint16_t leave_fields_empty(uint16_t result) {
  label_field[0] = mnemonic_field[0] = operand_field[0] = '\0';
  mnemonic_key = 0;
  return result;
}

// The fields that `line` foresees: the label and the operand's start are
// known, and the operand's end is looked for only where it is not the
// line's closing newline.
uint16_t take_fields(const delivered_line& line) {
  const foreseen_fields& f = *line.fields;
  const size_t n = f.label_len + line.fields_shift;
  constexpr size_t BLOCK = 16;
  if (n == 0) {
    label_field[0] = '\0';  // most body lines
  } else {
    if (n < BLOCK)
      std::memcpy(label_field, line_buffer, BLOCK);
    else
      std::memcpy(label_field, line_buffer, n);
    label_field[n] = '\0';
  }
  mnemonic_key = f.key;
  std::memcpy(mnemonic_field, &f.folded, sizeof mnemonic_field);
  const size_t at = f.operand_at + line.fields_shift;
  if (f.known != foreseen::all) {
    split_operand(line_buffer + at);
    return 1;
  }
  // The line, put whole into line_buffer, ends with its newline there.
  const size_t len = line.length - at - 1;
  if (len < BLOCK)
    std::memcpy(operand_field, line_buffer + at, BLOCK);
  else
    std::memcpy(operand_field, line_buffer + at, len);
  operand_field[len] = '\0';
  return 1;
}

}  // namespace

uint16_t split_fields(const delivered_line& line) {
  if (line.in_definition) return leave_fields_empty(0);
  if (line.fields) return take_fields(line);
  const char first = line_buffer[0];
  if (is_only_listed_first(first)) return leave_fields_empty(0);

  const char* p = line_buffer;
  if (first == '.') {
    // Nothing is left to scan on a shorter line: an empty statement.
    if (std::memchr(line_buffer, '\0', DOT_LINE_SKIP)) return leave_fields_empty(1);
    p += DOT_LINE_SKIP;
  }

  // From here on every path writes all three fields and the key.
  // Most statements have no label: their line begins with a blank, and the
  // word scans below cost them least. A labelled line is split in one look
  // at its window where it fits there.
  const char* end = p + 1;  // past the blank, for the skip below
  if (*p == ' ' || *p == '\t') {
    label_field[0] = '\0';
  } else {
    if (split_in_window(p)) return 1;
    end = scan_word<true>(p, label_field);
    label_field[label_length(p, static_cast<size_t>(end - p))] = '\0';
  }
  split_operand(skip_blank_run(split_mnemonic(skip_blank_run(end))));
  return 1;
}

plain_fields split_fields_plain(const char* line, bool in_definition) {
  plain_fields f;
  if (line[0] == ';' || line[0] == '\n' || line[0] == '!' || in_definition) return f;
  f.result = 1;
  const char* p = line;
  if (line[0] == '.') {
    if (std::strlen(line) <= static_cast<size_t>(DOT_LINE_SKIP)) return f;
    p += DOT_LINE_SKIP;
  }
  for (; !is_field_word_end(*p); ++p) f.label += *p;
  if (!f.label.empty() && f.label.back() == ':') f.label.pop_back();
  p = skip_blanks(p);
  for (int i = 0; !is_field_word_end(*p); ++p, ++i) {
    if (i >= MNEMONIC_CHARS) continue;
    f.mnemonic += static_cast<char>(to_lower(static_cast<unsigned char>(*p)));
    f.key |= uint64_t{static_cast<unsigned char>(*p)} << (8 * i);
  }
  p = skip_blanks(p);
  for (; *p != '\0' && *p != '\n' && !match_word(p, " ;") && !match_word(p, "\t;"); ++p) f.operand += *p;
  return f;
}

}  // namespace talpo
