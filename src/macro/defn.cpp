#include "macro/defn.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/bytes.h"
#include "base/chars.h"
#include "base/diag.h"
#include "base/files.h"
#include "base/state.h"
#include "base/text.h"
#include "macro/expand.h"

namespace talpo {

std::deque<defn> defntab;
int ndefn = 0;
uint16_t defining = 0;
FILE* fnfile = nullptr;
std::string fnmirror;
bool plain_body_expansion = false;

namespace {

// The names of the completed definitions as a trie, so that an invocation's
// word is looked up in one walk along its characters: every leading part of
// the word that is a name is met on the way. Entry 0 is the root (the empty
// name). Each node keeps the answer for a walk that stops there, the
// earliest definition met on the way, so the walk only follows characters.
// Most nodes have one child (the rest of a name), which the node holds
// itself; a node with more gets a table of them by character.
// The walk reads only the steps, eight bytes a node; the answers and the
// tables are in arrays of their own, by node.
constexpr int32_t NO_CHILD = -1;          // equal to no character
struct name_step {
  int32_t only = -1;          // the first child, whose character is only_c
  int32_t only_c = NO_CHILD;  // 0 to 255; NO_CHILD while the node has no child
};
std::vector<name_step> name_trie;
// The first definition whose name is the node's or a leading part of it, or
// null; records of definitions never move.
std::vector<defn*> node_best;
std::vector<int32_t> node_table;   // once a node has two children or more: all of them in child_tables
using child_table = std::array<int32_t, 256>;
std::vector<child_table> child_tables;

// The child of `node` for the byte `c`, or -1.
int32_t child_of(int32_t node, unsigned char c) {
  const size_t k = static_cast<size_t>(node);
  if (name_trie[k].only_c == c) return name_trie[k].only;
  return node_table[k] >= 0 ? child_tables[static_cast<size_t>(node_table[k])][c] : -1;
}

// A new node, with the answer `best` and no child.
int32_t add_node(defn* best) {
  name_trie.emplace_back();
  node_best.push_back(best);
  node_table.push_back(-1);
  return static_cast<int32_t>(name_trie.size() - 1);
}

// A new node spelling `c`, entered as a child of `parent`. It starts with
// the answer of its parent: no definition has its name yet.
int32_t add_child(int32_t parent, unsigned char c) {
  const size_t p = static_cast<size_t>(parent);
  const int32_t k = add_node(node_best[p]);
  name_step& step = name_trie[p];
  if (step.only_c == NO_CHILD) {
    step.only_c = c;
    step.only = k;
    return k;
  }
  if (node_table[p] < 0) {
    node_table[p] = static_cast<int32_t>(child_tables.size());
    child_tables.emplace_back().fill(-1);
    child_tables.back()[static_cast<unsigned char>(step.only_c)] = step.only;
  }
  child_tables[static_cast<size_t>(node_table[p])][c] = k;
  return k;
}

// Gives `node`, and every node below it that has no answer yet, the answer
// `d`. Those nodes hang together below `node`, since a node without an answer
// has none above it either; each node gets its first answer once, so all
// the calls of a run cost as many steps as there are nodes.
void set_best_below(int32_t node, defn* d) {
  std::vector<int32_t> todo{node};
  while (!todo.empty()) {
    const size_t k = static_cast<size_t>(todo.back());
    todo.pop_back();
    if (node_best[k]) continue;
    node_best[k] = d;
    if (node_table[k] >= 0) {
      for (const int32_t child : child_tables[static_cast<size_t>(node_table[k])])
        if (child >= 0) todo.push_back(child);
    } else if (name_trie[k].only >= 0) {
      todo.push_back(name_trie[k].only);
    }
  }
}

// Enters definition `index` under its name, unless an earlier one has it.
void index_name(int32_t index) {
  if (name_trie.empty()) add_node(nullptr);
  int32_t node = 0;
  for (const char ch : defntab[static_cast<size_t>(index)].name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    int32_t next = child_of(node, c);
    if (next < 0) next = add_child(node, c);
    node = next;
  }
  // A node that has an answer keeps it: that definition came first.
  set_best_below(node, &defntab[static_cast<size_t>(index)]);
}

// A macro name is a letter, then letters, digits and ".".
constexpr std::array<bool, 256> defn_name_chars = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
  return t;
}();
bool is_defn_name_char(char c) { return defn_name_chars[static_cast<unsigned char>(c)]; }

// The first `word` in `line`, or null. Most lines hold no byte of the
// word's first letter at all, which strchr finds out at once.
template <size_t N>
const char* find_word(const char* line, const char (&word)[N]) {
  for (const char* p = std::strchr(line, word[0]); p; p = std::strchr(p + 1, word[0]))
    if (std::strncmp(p, word, N - 1) == 0) return p;
  return nullptr;
}

// The definition being recorded: entry ndefn, if pass 1 made one.
defn* open_defn() {
  return defntab.size() > static_cast<size_t>(ndefn) ? &defntab[static_cast<size_t>(ndefn)] : nullptr;
}

void write_body(const char* text) {
  if (!fnfile) return;
  std::fputs(text, fnfile);
  fnmirror += text;
}

// A line of an open definition: "ENDM" closes it; in pass 1 a LOCAL line
// names its locals and any other line is stored as it was read. While a
// definition is open no body runs, so the line is the one read from the source.
void record_line(const char* line) {
  if (find_word(line, "ENDM")) {
    end_defn();
    return;
  }
  if (!firstpass) return;
  defn* d = open_defn();
  if (!d) return;
  if (const char* kw = find_word(line, "LOCAL"))
    parse_list(d->local, skip_word(kw));
  else
    write_body(line);
}

// The classes of the bytes of a list item: those that end an unquoted item
// (the NUL, white space: space, tab, newline, carriage return, vertical tab,
// form feed, and the comma), and the "M" (see arg_slots::holds_m).
constexpr uint8_t ENDS_ITEM = 1;
constexpr uint8_t CAPITAL_M = 2;
constexpr std::array<uint8_t, 256> item_bytes = [] {
  std::array<uint8_t, 256> t{};
  for (const unsigned char c : {'\0', ' ', '\t', '\n', '\r', '\v', '\f', ','}) t[c] = ENDS_ITEM;
  t['M'] = CAPITAL_M;
  return t;
}();

uint8_t item_byte(char c) { return item_bytes[static_cast<unsigned char>(c)]; }

// Where each item of a list is, counted from the list's first character.
using item_places = std::array<uint32_t, MACRO_SLOTS>;

// What split_list found besides the places of the items.
struct list_span {
  const char* begin = nullptr;  // the list's first character
  size_t size = 0;              // where the list ends: every item lies before
  unsigned given = 0;           // bit i set: item i is not empty
  bool holds_m = false;         // an item holds an "M"
};

// Splits the comma list at `p` into the places `off` and lengths `len` of
// its items (0 for an empty slot): items in ' or " quotes may hold blanks
// and commas; an unquoted item keeps 14 characters and a longer one ends the
// list; a blank after a comma ends it too. The caller's arrays are filled in
// place, since an invocation's arguments are kept in them. Each item byte is
// looked at once, for its end and for an "M" alike.
[[gnu::always_inline]] inline list_span split_list(const char* p, item_places& off, item_places& len) {
  off.fill(0);
  len.fill(0);
  p = skip_blanks(p);
  const char* const begin = p;
  unsigned given = 0;
  unsigned seen = 0;  // the classes of the item bytes met
  for (int i = 0; i < MACRO_SLOTS; ++i) {
    const char c = *p;
    const char* start = p;
    const char* stop;
    if (c == '\'' || c == '"') {
      start = ++p;
      while (*p && *p != c) seen |= item_byte(*p++);
      stop = p;
      if (*p) ++p;  // the closing quote
    } else {
      // A run longer than 14 characters is cut, and what follows the cut is
      // no comma, so the list ends there.
      for (const char* cut = p + MACRO_ITEM_CHARS; p < cut; ++p) {
        const uint8_t k = item_byte(*p);
        if (k & ENDS_ITEM) break;
        seen |= k;
      }
      if (p == start && c != ',') break;  // the end of the text or white space
      stop = p;
    }
    off[i] = static_cast<uint32_t>(start - begin);
    len[i] = static_cast<uint32_t>(stop - start);
    if (stop != start) given |= 1u << i;
    if (*p != ',') break;
    ++p;
  }
  list_span span;
  span.begin = begin;
  span.size = static_cast<size_t>(p - begin);
  span.given = given;
  span.holds_m = (seen & CAPITAL_M) != 0;
  return span;
}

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
const char* blanks_end_in(const char* p, const char* end) {
  while (p < end && is_blank(*p)) ++p;
  return p;
}

// True if the operand at `operand`, in the text piece that ends at
// `lead_end` and is followed by the pieces [seg, end), runs to the line's
// closing newline whatever its arguments hold, as long as its one argument
// piece, if any (its slot put in `arg`), holds no blank or newline: no text
// piece from there holds a blank, and the line's last byte is a literal newline.
bool operand_runs_to_newline(const body_form& form, const char* operand, const char* lead_end,
                             const body_seg* seg, const body_seg* end, uint8_t& arg) {
  const auto ends_nothing = [](const char* from, const char* to) {
    for (; from < to; ++from)
      if (is_blank(*from) || *from == '\n') return false;
    return true;
  };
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

// Finds where the splitter's fields lie in `laid`, the last line of `form`,
// if its pieces fix them whatever the arguments are (but for the argument
// at `operand_arg`, checked when run: see line_fields); else leaves it to
// be scanned. The splitter's rules are followed to the letter: a line
// that begins with ";", a newline, "!" or "." is left to it, as is any
// word that runs from literal text into another piece.
void fix_fields(const body_form& form, body_line& laid) {
  const body_seg* seg = form.segs.data() + laid.seg_begin;
  const body_seg* const segs_end = seg + laid.seg_count;
  if (seg->len == 0) ++seg;  // the empty text piece before a first piece of another kind
  const bool local_label = seg < segs_end && seg->kind == seg_kind::local;
  laid.label_slot = local_label ? seg->slot : 0;
  laid.label_mask = local_label ? 0xFF : 0;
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
  laid.label_len = 0;
  if (local_label) {
    // A local label has no word end and no ":" in it: the next piece must end its word.
    if (unknown(p) || !is_field_word_end(p == lead_end ? '\0' : *p)) return;
  } else {
    if (lead_len == 0) return;  // the line begins with an argument (or is empty)
    const char first = lead[0];
    if (first == ';' || first == '\n' || first == '!' || first == '.') return;
    p = word_end_in(lead, lead_end);
    if (unknown(p)) return;
    const size_t word = static_cast<size_t>(p - lead);
    laid.label_len = static_cast<uint8_t>(word > 0 && lead[word - 1] == ':' ? word - 1 : word);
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
  uint64_t key = 0;
  std::memcpy(&key, mnemonic, std::min(static_cast<size_t>(mnemonic_end - mnemonic), size_t{MNEMONIC_CHARS}));
  laid.key = key;
  laid.folded = lower_case_word(key);
  laid.operand_at = static_cast<uint8_t>(operand - lead);
  laid.fields = whole ? line_fields::operand_whole : line_fields::operand_scanned;
}

}  // namespace

int open_fnfile() {
  // A new file each run, as for the forward-reference file.
  const int fd = create_temp_fd(FNFILE_NAME);
  if (fd < 0) return 1;
  if (!(fnfile = fdopen(fd, "w+"))) {
    close(fd);
    return 1;
  }
  return 0;
}

// No allocation on the way out.
bool close_fnfile() { return close_checked(fnfile, "temp file tztztztz.aux", 0); }

int32_t fnxposn() { return static_cast<int32_t>(fnmirror.size()); }

char* scan_defn(char* line) {
  const unsigned char first = static_cast<unsigned char>(line[0]);
  if (first == 0 || first == 0xFF) return line;
  if (defining) {
    record_line(line);
    return line;
  }
  const char* kw = find_word(line, "MACRO");
  if (!kw) return line;
  if (!is_letter(line[0])) {
    report_stderr("Syntax error...");
  } else if (actvdepth > 0) {
    // Recording would append to the file while its body is being read.
    note_line_error("function definition inside an expansion");
  } else {
    begin_defn(line, skip_word(kw));
  }
  return line;
}

void begin_defn(const char* line, const char* after) {
  defining = 1;
  if (!firstpass) return;
  defn* d = add_defn();
  d->bodypos = fnxposn();
  const char* end = line;
  while (is_defn_name_char(*end)) ++end;
  d->name.assign(line, end);
  parse_list(d->parm, after);
}

void end_defn() {
  if (!defining) return;
  defining = 0;
  if (!firstpass) return;
  defn* d = open_defn();
  if (!d) return;
  write_body("\x03\n");
  index_name(ndefn);
  ++ndefn;
}

defn* add_defn() {
  defntab.resize(static_cast<size_t>(ndefn));
  return &defntab.emplace_back();
}

defn* find_defn(const char* p) {
  const char* walked;
  return find_defn(p, walked);
}

defn* find_defn(const char* p, const char*& walked) {
  walked = p;
  if (name_trie.empty()) return nullptr;
  // Names hold only name characters, never a NUL: the walk ends by itself.
  // Operator[] of the vectors is left out: its checks would cost as much as
  // the walk; every index followed was entered by add_child.
  const name_step* const steps = name_trie.data();
  size_t k = 0;
  for (;; ++p) {
    const int32_t c = static_cast<unsigned char>(*p);
    if (steps[k].only_c == c) {
      k = static_cast<size_t>(steps[k].only);
      continue;
    }
    const int32_t table = node_table.data()[k];
    if (table < 0) break;
    const int32_t next = child_tables.data()[table][c];
    if (next < 0) break;
    k = static_cast<size_t>(next);
  }
  walked = p;
  return node_best.data()[k];
}

defn* find_defn_plain(const char* p) {
  for (int i = 0; i < ndefn; ++i) {
    const std::string& name = defntab[static_cast<size_t>(i)].name;
    if (std::strncmp(p, name.c_str(), name.size()) == 0) return &defntab[static_cast<size_t>(i)];
  }
  return nullptr;
}

void parse_list(name_slots& slots, const char* p) {
  item_places off, len;
  const list_span span = split_list(p, off, len);
  for (int i = 0; i < MACRO_SLOTS; ++i) slots[i].assign(span.begin + off[i], len[i]);
}

void parse_list(arg_slots& slots, const char* p) {
  list_span span = split_list(p, slots.off, slots.len);
  if (span.size > arg_slots::TEXT_CHARS) {
    // Only a list longer than any invocation line gets here.
    span.size = arg_slots::TEXT_CHARS;
    for (int i = 0; i < MACRO_SLOTS; ++i) {
      slots.off[i] = std::min<uint32_t>(slots.off[i], arg_slots::TEXT_CHARS);
      slots.len[i] = std::min<uint32_t>(slots.len[i], arg_slots::TEXT_CHARS - slots.off[i]);
      if (slots.len[i] == 0) span.given &= ~(1u << i);
    }
    span.holds_m = std::memchr(span.begin, 'M', span.size) != nullptr;  // in what is kept
  }
  std::memcpy(slots.text, span.begin, span.size);
  std::memset(slots.text + span.size, 0, COPY_PADDING);
  slots.given = static_cast<uint8_t>(span.given);
  slots.holds_m = span.holds_m;  // found by the split, with no search of its own
}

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

// The form of `d` for the pattern `given`, found among its forms or made.
// Forms are few: one per pattern met, and most macros meet one.
static body_form& find_body_form(const defn& d, uint8_t given) {
  for (const std::unique_ptr<body_form>& f : d.forms)
    if (f->given == given) return *f;
  auto form = std::make_unique<body_form>();
  form->given = given;
  form->next_piece = static_cast<size_t>(d.bodypos);
  d.forms.push_back(std::move(form));
  return *d.forms.back();
}

body_form& body_form_of(const defn& d, uint8_t given) {
  if (body_form* last = d.last_form; last && last->given == given) return *last;
  d.last_form = &find_body_form(d, given);
  return *d.last_form;
}

bool extend_body_form(const defn& d, body_form& form) {
  if (form.terminated) return false;
  // The mirror holds only lines that the reader delivered and terminator
  // lines, so no carriage return and no 0x1A is in it. It only grows, and
  // always by whole lines: a piece read once is read the same way later.
  const char* data = fnmirror.data();
  text_cursor t = plain_text_cursor(data + form.next_piece, data + fnmirror.size());
  char piece[BODY_PIECE_SIZE];
  if (!read_line_piece(t, piece, BODY_PIECE_SIZE)) return false;
  form.next_piece = static_cast<size_t>(t.cur - data);
  if (piece[0] == 3) {
    form.terminated = true;
    return false;
  }
  lay_out_line(piece, d.parm, d.local, form.given, form);
  return true;
}

void defn_reset() {
  name_trie.clear();
  node_best.clear();
  node_table.clear();
  child_tables.clear();
  defntab.clear();
  ndefn = 0;
  defining = 0;
  fnfile = nullptr;
  fnmirror.clear();
}

}  // namespace talpo
