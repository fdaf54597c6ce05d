#include "macro/expand.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/chars.h"
#include "base/diag.h"

namespace talpo {

std::array<std::unique_ptr<actv>, ACTV_LEVELS + 1> actvmtx;
int actvdepth = 0;
int actvcount = 0;
made_label labelctr;
char expbuf[EXPBUF_CHARS + EXPBUF_BLOCK];

namespace {

// False if the expansion in expbuf holds no "M", so no "MACRO" either.
bool exp_may_name_macro = true;

// Where an expansion is written: expbuf, which takes any line and keeps
// what fits, or a statement buffer, which takes a line only while it is sure
// to fit there with room for the last block of a copy.
constexpr size_t DIRECT_ROOM = LINE_BUFFER_SIZE - EXPBUF_BLOCK;
enum class sink { expbuf, direct };

// Appends `n` bytes of `text` to the expansion of `len` bytes at `out`.
// The text can be read for a block past its end (COPY_PADDING), so it goes
// in a few fixed-size copies in place of a call of memcpy. Into expbuf as
// far as there is room; into a statement buffer only whole, and false when
// that would pass DIRECT_ROOM.
template <sink To>
bool put_piece(char* out, size_t& len, const char* text, size_t n) {
  if constexpr (To == sink::direct) {
    if (len + n > DIRECT_ROOM) return false;
  } else {
    n = std::min(n, static_cast<size_t>(EXPBUF_CHARS) - len);
  }
  char* to = out + len;
  // The first block goes even when nothing fits any more: there is room.
  std::memcpy(to, text, EXPBUF_BLOCK);
  for (size_t i = EXPBUF_BLOCK; i < n; i += EXPBUF_BLOCK) std::memcpy(to + i, text + i, EXPBUF_BLOCK);
  len += n;
  return true;
}

// Puts the pieces [seg, end) of a line without local labels: each is
// literal text or an argument, so one copy serves for either.
template <sink To>
bool put_plain_pieces(const body_seg* seg, const body_seg* end, const char* text,
                      const arg_slots& arg, char* out, size_t& len) {
  for (; seg < end; ++seg) {
    const bool literal = seg->kind == seg_kind::text;
    const char* from = literal ? text + seg->off : arg.text + arg.off[seg->slot];
    const size_t n = literal ? seg->len : arg.len[seg->slot];
    if (!put_piece<To>(out, len, from, n)) return false;
  }
  return true;
}

// Generates the next label into `label`: the counter is kept as a label,
// NUL padded, so one copy of the record makes it.
void make_label(made_label& label) {
  next_label();
  label = labelctr;
}

// Puts the pieces [seg, end) of any line, generating its local labels.
template <sink To>
bool put_pieces(actv& r, const body_seg* seg, const body_seg* end, const char* text,
                char* out, size_t& len) {
  const arg_slots& arg = r.arg;
  for (; seg < end; ++seg) {
    bool put = true;
    switch (seg->kind) {
      case seg_kind::text:
        put = put_piece<To>(out, len, text + seg->off, seg->len);
        break;
      case seg_kind::arg:
        put = put_piece<To>(out, len, arg.text + arg.off[seg->slot], arg.len[seg->slot]);
        break;
      case seg_kind::local:
        const unsigned bit = 1u << seg->slot;
        made_label& label = r.label[seg->slot];
        if (!(r.labels_made & bit)) {
          make_label(label);
          r.labels_made = static_cast<uint8_t>(r.labels_made | bit);
        }
        put = put_piece<To>(out, len, label.text, label.len);
        break;
    }
    if (!put) return false;
  }
  return true;
}

// Expands line k of `form` for the activation `r` to `out` (expbuf, or a
// statement buffer), its length into `length`; false if it does not fit
// there, which happens only for the direct sink. Into expbuf, what passes
// EXPBUF_CHARS is dropped, while the line is still expanded to its end:
// every local label the line reaches is generated and kept for the
// activation, so that a second try gives the same line. The length and the
// sources are held in locals: the bytes stored could otherwise alias them
// and force a reload after every copy.
template <sink To>
bool put_line(actv& r, const body_form& form, size_t k, char* out, uint32_t& length) {
  const body_line& line = form.lines[k];
  const body_seg* const seg = form.segs.data() + line.seg_begin;
  const body_seg* const end = seg + line.seg_count;
  const char* const text = form.text.data();
  size_t len = 0;
  const bool put = line.has_local ? put_pieces<To>(r, seg, end, text, out, len)
                                  : put_plain_pieces<To>(seg, end, text, r.arg, out, len);
  if (!put) return false;
  out[len] = '\0';
  length = static_cast<uint32_t>(len);
  exp_may_name_macro = line.holds_m || r.arg.holds_m;
  return true;
}

// Puts line `line` of `form`, which has short_pieces, into the statement
// buffer `out` for `r`: its pieces alternate text and another kind, each is
// one block copy, and the whole fits, so the loop tests neither the kinds
// of the text pieces nor the room left. With LOCALS, a piece of another
// kind may be a local label, generated at its first use as put_pieces does.
// False at an argument or label longer than a block (any label generated
// stays kept for the activation, so the general way gives the same line).
template <bool LOCALS>
bool put_short_line(actv& r, const body_form& form, const body_line& line, char* out, uint32_t& length) {
  static_assert(body_line::SHORT_PIECE <= EXPBUF_BLOCK && EXPBUF_BLOCK <= COPY_PADDING);
  const body_seg* s = form.segs.data() + line.seg_begin;
  const body_seg* const end = s + line.seg_count;
  const char* const text = form.text.data();
  const arg_slots& arg = r.arg;
  char* o = out;
  std::memcpy(o, text + s->off, EXPBUF_BLOCK);
  o += s->len;
  for (++s; s < end; s += 2) {
    const char* from = arg.text + arg.off[s->slot];
    size_t n = arg.len[s->slot];
    if (LOCALS && s->kind == seg_kind::local) {
      made_label& label = r.label[s->slot];
      const unsigned bit = 1u << s->slot;
      if (!(r.labels_made & bit)) {
        make_label(label);
        r.labels_made = static_cast<uint8_t>(r.labels_made | bit);
      }
      from = label.text;
      n = label.len;
    }
    if (n > body_line::SHORT_PIECE) return false;
    std::memcpy(o, from, EXPBUF_BLOCK);
    o += n;
    std::memcpy(o, text + s[1].off, EXPBUF_BLOCK);
    o += s[1].len;
  }
  *o = '\0';
  length = static_cast<uint32_t>(o - out);
  exp_may_name_macro = line.holds_m | arg.holds_m;  // both loaded, no branch
  return true;
}

// put_short_line for a line with or without local labels.
bool put_short(actv& r, const body_form& form, const body_line& line, char* out, uint32_t& length) {
  return line.has_local ? put_short_line<true>(r, form, line, out, length)
                        : put_short_line<false>(r, form, line, out, length);
}

// The same into expbuf, for the few lines that may not fit a statement
// buffer: kept out of line, so that the usual path stays small.
[[gnu::noinline]] void put_line_in_expbuf(actv& r, const body_form& form, size_t k, uint32_t& length) {
  put_line<sink::expbuf>(r, form, k, expbuf, length);
}

// True if argument `slot` of `arg` was written without quotes, so that it
// holds no blank and no newline: such an item ends at either. The text is
// the list as written, so a quoted item begins behind its quote, and an
// unquoted one at the list's start or behind a comma.
bool unquoted_item(const arg_slots& arg, int slot) {
  const uint32_t off = arg.off[slot];
  if (off == 0) return true;
  const char before = arg.text[off - 1];
  return before != '\'' && before != '"';
}

// Gives `out`, the line `line` just put whole into the statement buffer for
// `r`, the fields its layout foresees. An operand that begins with an
// argument begins there only if that argument's first byte is no blank; an
// operand runs whole to the newline only if its argument holds none. Behind
// a local label the fields lie further on by the label's length.
void foresee_fields(const actv& r, const body_line& line, delivered_line& out) {
  if (line.fields.known == foreseen::nothing) return;
  if (line.operand_arg != body_line::NO_SLOT) {
    if (line.fields.known == foreseen::all) {
      if (!unquoted_item(r.arg, line.operand_arg)) return;
    } else {
      const char c = r.arg.text[r.arg.off[line.operand_arg]];
      if (is_blank(c)) return;
    }
  }
  out.fields_shift = line.local_label_first ? r.label[line.label_slot].len : 0;
  out.fields = &line.fields;
}

// Makes `r` a fresh activation of `defnptr`, invoked by the line read last,
// which begins at `source_line` if it is a source line.
void begin_activation(actv& r, const defn* defnptr, source_position source_line) {
  r.site.macro = defnptr->name.c_str();
  r.site.invoked_from = source_line;
  r.def = defnptr;
  r.body = nullptr;  // picked by take_arguments, once the arguments are known
  r.next_line = 0;
  r.labels_made = 0;  // every label of the last activation here is stale
}

// A new record. Memory never runs short in a way that returns null here: a
// failed allocation ends the run as "Out of memory".
std::unique_ptr<actv> alloc_actv() { return std::make_unique<actv>(); }

// The first arrival at level actvdepth + 1: the nesting is
// checked and the level's record allocated, kept for the rest of the run.
[[gnu::noinline]] void activat() {
  if (actvdepth >= ACTV_LEVELS) fatal_error_at_line("function nesting too deep");
  const size_t level = static_cast<size_t>(actvdepth) + 1;
  actvmtx[level] = alloc_actv();
  actv& r = *actvmtx[level];
  r.site.outer = level > 1 ? &actvmtx[level - 1]->site : nullptr;
  r.site.lines_read = &r.next_line;
  ++actvcount;
}

}  // namespace

void init_actvfunc(defn* defnptr, source_position source_line) {
  if (actvdepth >= actvcount) [[unlikely]]
    activat();
  ++actvdepth;
  begin_activation(*actvmtx[static_cast<size_t>(actvdepth)], defnptr, source_line);
}

int end_function() { return --actvdepth; }

void abandon_activations() { actvdepth = 0; }

void take_arguments(const char* p) {
  actv& r = *actvmtx[static_cast<size_t>(actvdepth)];
  parse_list(r.arg, p);
  r.body = &body_form_of(*r.def, r.arg.given);
  r.site.body_origins = &r.body->origins;
}

body_read expand_next_line(char* buf, delivered_line& out) {
  actv& r = *actvmtx[static_cast<size_t>(actvdepth)];
  body_form& form = *r.body;
  if (r.next_line == form.line_count) {
    // Every run but the first of a pattern meets a terminated form here.
    if (form.terminated) return body_read::end;
    if (!extend_body_form(*r.def, form)) return form.terminated ? body_read::end : body_read::missing;
  }
  const uint32_t k = r.next_line++;
  const body_line& line = form.lines[k];
  if (line.first_byte == '\xFF') return body_read::not_delivered;
  out.expanded_from = &r.site;
  if ((line.short_pieces && put_short(r, form, line, buf, out.length)) ||
      put_line<sink::direct>(r, form, k, buf, out.length)) {
    out.text = buf;
    foresee_fields(r, line, out);
  } else {
    put_line_in_expbuf(r, form, k, out.length);
    out.text = expbuf;
  }
  return body_read::line;
}

bool expansion_may_name_macro() { return exp_may_name_macro; }

void init_labelctr() {
  labelctr = made_label{};
  std::memcpy(labelctr.text, "??0000", 6);
  labelctr.len = 6;
}

// Counts in the decimal digits of labelctr itself: a carry out of the
// leading digit widens the number, "??9999" to "??10000" (the digits just
// carried are all "0", so the widened number is "1" and one more "0"). No
// run makes enough labels to fill MADE_LABEL_CHARS; the count stops there.
std::string_view next_label() {
  char* const t = labelctr.text;
  size_t i = labelctr.len;
  while (i > 2 && t[i - 1] == '9') t[--i] = '0';
  if (i > 2) {
    ++t[i - 1];
  } else if (labelctr.len < MADE_LABEL_CHARS) {
    t[2] = '1';
    t[labelctr.len] = '0';
    ++labelctr.len;
  }
  return labelctr.view();
}

void expand_reset() {
  for (std::unique_ptr<actv>& r : actvmtx) r.reset();
  actvdepth = 0;
  actvcount = 0;
  init_labelctr();
  expbuf[0] = '\0';
  exp_may_name_macro = true;
}

}  // namespace talpo
