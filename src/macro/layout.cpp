#include "macro/layout.h"

#include <algorithm>
#include <cstring>

#include "base/chars.h"
#include "base/text.h"

namespace talpo {

bool plain_body_expansion = false;

namespace {

// Names are short: a plain loop beats a call of strncmp. The text's NUL
// differs from any byte of a name, so the loop never reads past the text.
bool starts_with(const char* text, const std::string& name) {
  for (const char c : name)
    if (*text++ != c) return false;
  return true;
}

void add_seg(body_form& form, seg_kind kind, int slot) {
  body_seg s;
  s.off = static_cast<uint32_t>(form.text.size());  // an empty text piece reads from here
  s.kind = kind;
  s.slot = static_cast<uint8_t>(slot);
  form.segs.push_back(s);
}

// Appends the bytes [from, to) as literal text, joined to a literal piece
// just before it on the same line (the line's pieces begin at `line_begin`).
void add_text(body_form& form, size_t line_begin, const char* from, const char* to) {
  while (from < to) {
    const bool joins = form.segs.size() > line_begin && form.segs.back().kind == seg_kind::text &&
                       form.segs.back().len < UINT16_MAX;
    if (!joins) {
      add_seg(form, seg_kind::text, 0);
    }
    body_seg& s = form.segs.back();
    const size_t n = std::min(static_cast<size_t>(to - from), static_cast<size_t>(UINT16_MAX - s.len));
    form.text.append(from, n);
    s.len = static_cast<uint16_t>(s.len + n);
    from += n;
  }
}

// An empty text piece where a piece of another kind would follow one of
// that kind or begin the line, so that the kinds alternate.
void add_other(body_form& form, size_t line_begin, seg_kind kind, int slot) {
  if (form.segs.size() == line_begin || form.segs.back().kind != seg_kind::text)
    add_seg(form, seg_kind::text, 0);
  add_seg(form, kind, slot);
}

// Parameters first, in slot order: a given argument is put in and the
// search starts again behind it; a missing one removes the name and the
// search goes on with the next slot. True if an argument was put in.
bool lay_out_parameter(const name_slots& parm, uint8_t given, const char*& p, body_form& form,
                       size_t line_begin) {
  for (int i = 0; i < MACRO_SLOTS && !parm[i].empty(); ++i) {
    if (!starts_with(p, parm[i])) continue;
    p += parm[i].size();
    if (given & (1u << i)) {
      add_other(form, line_begin, seg_kind::arg, i);
      return true;
    }
  }
  return false;
}

// Local names: each is put in as its label.
bool lay_out_local(const name_slots& local, const char*& p, body_form& form, size_t line_begin) {
  for (int i = 0; i < MACRO_SLOTS && !local[i].empty(); ++i) {
    if (!starts_with(p, local[i])) continue;
    add_other(form, line_begin, seg_kind::local, i);
    p += local[i].size();
    return true;
  }
  return false;
}

// The first bytes of some names: at any other byte no name can begin.
struct first_bytes {
  uint64_t bits[4] = {};
  void add(const name_slots& names) {
    for (int i = 0; i < MACRO_SLOTS && !names[i].empty(); ++i) {
      const unsigned char c = static_cast<unsigned char>(names[i][0]);
      bits[c >> 6] |= uint64_t{1} << (c & 63);
    }
  }
  bool has(char ch) const {
    const unsigned char c = static_cast<unsigned char>(ch);
    return (bits[c >> 6] >> (c & 63)) & 1;
  }
};

// The first position in [p, end) holding a word end, or end.
const char* word_end_in(const char* p, const char* end) {
  while (p < end && !is_field_word_end(*p)) ++p;
  return p;
}
// The first position in [p, end) holding no blank, or end.
const char* blanks_end_in(const char* p, const char* end) {
  while (p < end && is_blank(*p)) ++p;
  return p;
}

// True if the operand at `operand`, in the text piece that ends at
// `lead_end` and is followed by the pieces [seg, end), runs to the line's
// closing newline whatever its arguments hold, as long as its one argument
// piece, if any (its slot put in `arg`), holds no word end: an operand ends
// only at a word end, no text piece from there holds one before the line's
// last byte, and that is a literal newline.
bool operand_runs_to_newline(const body_form& form, const char* operand, const char* lead_end,
                             const body_seg* seg, const body_seg* end, uint8_t& arg) {
  const auto ends_nothing = [](const char* from, const char* to) { return word_end_in(from, to) == to; };
  arg = body_line::NO_SLOT;
  const char* last_text = operand;  // the last text piece, [last_text, last_end)
  const char* last_end = lead_end;
  for (; seg < end; ++seg) {
    if (seg->kind == seg_kind::text) {
      if (!ends_nothing(last_text, last_end)) return false;
      last_text = form.text.data() + seg->off;
      last_end = last_text + seg->len;
      continue;
    }
    if (seg->kind == seg_kind::arg) {
      if (arg != body_line::NO_SLOT) return false;  // a second argument
      arg = seg->slot;
    }
    // A local label holds no blank and no newline.
  }
  // The last piece is a text piece (empty if the line ends with another kind).
  return last_end > last_text && last_end[-1] == '\n' && ends_nothing(last_text, last_end - 1);
}

// Foresees where the splitter's fields lie in `laid`, the last line of
// `form`, if its pieces fix them whatever the arguments are (but for the
// argument at `operand_arg`, checked when run: see body_line); else leaves
// it to be scanned. The splitter's rules (base/statement.h) are followed to
// the letter: a line that begins with a byte of its own rule ("." or one
// that is only listed) is left to it, as is any word that runs from literal
// text into another piece.
void fix_fields(const body_form& form, body_line& laid) {
  const body_seg* seg = form.segs.data() + laid.seg_begin;
  const body_seg* const segs_end = seg + laid.seg_count;
  if (seg->len == 0) ++seg;  // the empty text piece before a first piece of another kind
  const bool local_label = seg < segs_end && seg->kind == seg_kind::local;
  laid.label_slot = local_label ? seg->slot : 0;
  laid.local_label_first = local_label;
  if (local_label) ++seg;
  // The literal text at the line's start, or behind its local label; what
  // follows it is the line's end (a NUL) or another piece.
  const char* lead = "";
  size_t lead_len = 0;
  if (seg < segs_end && seg->kind == seg_kind::text) {
    lead = form.text.data() + seg->off;
    lead_len = seg->len;
    ++seg;
  }
  const char* const lead_end = lead + lead_len;
  const bool ends_line = seg == segs_end;  // no piece after the lead
  // A position at lead_end is the line's NUL, or the first byte of a piece
  // that is not known here.
  const auto unknown = [&](const char* p) { return p == lead_end && !ends_line; };

  const char* p = lead;
  foreseen_fields& f = laid.fields;
  f.label_len = 0;
  if (local_label) {
    // A local label has no word end and no ":" in it: the next piece must end its word.
    if (unknown(p) || !is_field_word_end(p == lead_end ? '\0' : *p)) return;
  } else {
    if (lead_len == 0) return;  // the line begins with an argument (or is empty)
    if (is_only_listed_first(lead[0]) || lead[0] == '.') return;
    p = word_end_in(lead, lead_end);
    if (unknown(p)) return;
    f.label_len = static_cast<uint8_t>(label_length(lead, static_cast<size_t>(p - lead)));
  }
  const char* const mnemonic = blanks_end_in(p, lead_end);
  if (unknown(mnemonic)) return;
  const char* const mnemonic_end = word_end_in(mnemonic, lead_end);
  if (unknown(mnemonic_end)) return;
  const char* const operand = blanks_end_in(mnemonic_end, lead_end);
  laid.operand_arg = body_line::NO_SLOT;
  if (unknown(operand)) {
    if (seg->kind == seg_kind::arg) laid.operand_arg = seg->slot;
    // A local label begins with "?", which is no blank.
  }
  uint8_t inner_arg = body_line::NO_SLOT;
  const bool whole = operand_runs_to_newline(form, operand, lead_end, seg, segs_end, inner_arg);
  if (whole) laid.operand_arg = inner_arg;
  f.key = mnemonic_key_of(mnemonic, static_cast<size_t>(mnemonic_end - mnemonic));
  f.folded = folded_mnemonic(f.key);
  f.operand_at = static_cast<uint8_t>(operand - lead);
  f.known = whole ? foreseen::all : foreseen::all_but_operand_end;
}


}  // namespace

void lay_out_line(const char* line, const name_slots& parm, const name_slots& local,
                  uint8_t given, body_form& form) {
  first_bytes starts;
  starts.add(parm);
  starts.add(local);
  // The padding stays behind the last piece as the text grows.
  if (!form.text.empty()) form.text.resize(form.text.size() - COPY_PADDING);
  const size_t line_begin = form.segs.size();
  const size_t own_text = form.text.size();  // where this line's literal pieces begin
  const char* p = line;
  const char* copied = p;  // the bytes from here to p are not yet laid out
  while (true) {
    if (starts.has(*p)) {
      add_text(form, line_begin, copied, p);
      const bool put =
          lay_out_parameter(parm, given, p, form, line_begin) || lay_out_local(local, p, form, line_begin);
      copied = p;
      if (put) continue;
    }
    if (*p == '\0') break;
    if (*p == ' ' || *p == '\t') {
      while (*p == ' ' || *p == '\t') ++p;
    } else {
      ++p;
    }
  }
  add_text(form, line_begin, copied, p);
  if (form.segs.size() == line_begin || form.segs.back().kind != seg_kind::text)
    add_seg(form, seg_kind::text, 0);
  body_line& laid = form.lines.emplace_back();
  form.line_count = static_cast<uint32_t>(form.lines.size());
  laid.seg_begin = static_cast<uint32_t>(line_begin);
  laid.seg_count = static_cast<uint16_t>(form.segs.size() - line_begin);
  laid.first_byte = line[0];
  laid.holds_m = form.text.find('M', own_text) != std::string::npos;
  bool short_texts = true;
  for (size_t i = line_begin; i < form.segs.size(); ++i) {
    laid.has_local = laid.has_local || form.segs[i].kind == seg_kind::local;
    short_texts = short_texts && form.segs[i].len <= body_line::SHORT_PIECE;
  }
  // Every piece of another kind adds at most SHORT_PIECE bytes.
  const size_t longest = form.text.size() - own_text + laid.seg_count / 2 * body_line::SHORT_PIECE;
  laid.short_pieces = short_texts && longest + EXPBUF_BLOCK <= LINE_BUFFER_SIZE && !plain_body_expansion;
  form.text.append(COPY_PADDING, '\0');
  fix_fields(form, laid);
}

bool lay_out_next_line(std::string_view body_file, const name_slots& parm, const name_slots& local,
                       body_form& form) {
  if (form.terminated) return false;
  // The body file holds only lines that the reader delivered and terminator
  // lines, so no carriage return and no 0x1A is in it. It only grows, and
  // always by whole lines: a piece read once is read the same way later.
  const char* data = body_file.data();
  text_cursor t = plain_text_cursor(data + form.next_piece, data + body_file.size());
  char piece[BODY_PIECE_SIZE];
  if (!read_line_piece(t, piece, BODY_PIECE_SIZE)) return false;
  form.next_piece = static_cast<size_t>(t.cur - data);
  if (piece[0] == 3) {
    form.terminated = true;
    return false;
  }
  lay_out_line(piece, parm, local, form.given, form);
  return true;
}

}  // namespace talpo
