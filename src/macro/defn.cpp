#include "macro/defn.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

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

namespace {

// Where the next body line is read in fnmirror.
int32_t fn_read_pos = 0;

// The first completed definition of each name, so that an invocation is
// looked up by its name's leading parts instead of by a walk of the table.
std::unordered_map<std::string_view, int> first_defn_of;
// The longest name in first_defn_of: no longer leading part can match.
size_t longest_name = 0;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A macro name is a letter, then letters, digits and ".".
bool is_defn_name_char(char c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '.'; }

// White space of the list syntax.
bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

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

}  // namespace

int open_fnfile() {
  // Emptied only once it is known to be a regular file of our own.
  const int fd = open_temp_fd(FNFILE_NAME);
  if (fd < 0) return 1;
  if (ftruncate(fd, 0) != 0 || !(fnfile = fdopen(fd, "w+"))) {
    close(fd);
    return 1;
  }
  return 0;
}

bool close_fnfile() { return close_checked(fnfile, "temp file tztztztz.aux"); }  // no allocation on the way out

int32_t fgetposn() { return fn_read_pos; }

int32_t fnxposn() { return static_cast<int32_t>(fnmirror.size()); }

bool fnseek(int32_t pos) {
  if (pos < 0 || static_cast<size_t>(pos) > fnmirror.size()) return false;
  fn_read_pos = pos;
  return true;
}

bool read_body_line(char* buf, int size) {
  const char* data = fnmirror.data();
  // The mirror holds only lines that the reader delivered and a terminator
  // byte: no carriage return and no 0x1A is left in it.
  text_cursor t = plain_text_cursor(data + fn_read_pos, data + fnmirror.size());
  const bool got = read_line_piece(t, buf, size);
  fn_read_pos = static_cast<int32_t>(t.cur - data);
  return got;
}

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
  first_defn_of.try_emplace(d->name, ndefn);
  longest_name = std::max(longest_name, d->name.size());
  ++ndefn;
}

defn* add_defn() {
  defntab.resize(static_cast<size_t>(ndefn));
  return &defntab.emplace_back();
}

defn* find_defn(const char* p) {
  size_t run = 0;
  while (run < longest_name && is_defn_name_char(p[run])) ++run;
  int best = -1;
  for (size_t len = 1; len <= run; ++len) {
    const auto it = first_defn_of.find(std::string_view(p, len));
    if (it != first_defn_of.end() && (best < 0 || it->second < best)) best = it->second;
  }
  return best < 0 ? nullptr : &defntab[static_cast<size_t>(best)];
}

void parse_list(name_slots& slots, const char* p) {
  for (std::string& s : slots) s.clear();
  p = skip_blanks(p);
  for (std::string& slot : slots) {
    const char c = *p;
    if (c == '\0' || is_white(c)) return;
    if (c == '\'' || c == '"') {
      const char* start = ++p;
      while (*p && *p != c) ++p;
      slot.assign(start, static_cast<size_t>(p - start));
      if (*p) ++p;  // the closing quote
    } else {
      // A run longer than 14 characters is cut, and what follows the cut is
      // no comma, so the list ends there.
      const char* start = p;
      while (*p && !is_white(*p) && *p != ',' && p - start < MACRO_ITEM_CHARS) ++p;
      slot.assign(start, static_cast<size_t>(p - start));
    }
    if (*p != ',') return;
    ++p;
  }
}

void defn_reset() {
  first_defn_of.clear();
  longest_name = 0;
  defntab.clear();
  ndefn = 0;
  defining = 0;
  fnfile = nullptr;
  fnmirror.clear();
  fn_read_pos = 0;
}

}  // namespace talpo
