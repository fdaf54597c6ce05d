#include "macro/defn.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "base/chars.h"
#include "base/diag.h"
#include "base/files.h"
#include "base/state.h"
#include "macro/expand.h"
#include "macro/names.h"

namespace talpo {

std::deque<defn> defntab;
int ndefn = 0;
uint16_t defining = 0;
FILE* fnfile = nullptr;
std::string fnmirror;
std::vector<body_piece_origin> body_pieces_written;
std::vector<body_file_run> body_files_written;

namespace {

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

// Appends `text` to the body file and to its mirror (pass 1 only).
void write_body(const char* text) {
  if (!fnfile) return;
  std::fputs(text, fnfile);
  fnmirror += text;
}

// Stores the body line `line` (pass 1 only), and where it was written.
void write_body_line(const delivered_line& line) {
  if (!fnfile) return;
  const source_position origin = line.origin();
  const auto offset = static_cast<uint32_t>(fnmirror.size());
  if (body_files_written.empty() || body_files_written.back().file != origin.file)
    body_files_written.push_back(body_file_run{offset, origin.file});
  body_pieces_written.push_back(body_piece_origin{offset, origin.offset});
  write_body(line.text);
}

// A line of an open definition: "ENDM" closes it; in pass 1 a LOCAL line
// names its locals and any other line is stored as it was read. While a
// definition is open no body runs, so the line is the one read from the source.
void record_line(const delivered_line& delivered) {
  const char* line = delivered.text;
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
    write_body_line(delivered);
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

const char* scan_defn(const delivered_line& delivered) {
  const char* line = delivered.text;
  const unsigned char first = static_cast<unsigned char>(line[0]);
  if (first == 0 || first == 0xFF) return nullptr;
  if (defining) {
    record_line(delivered);
    return nullptr;
  }
  const char* kw = find_word(line, "MACRO");
  if (!kw) return nullptr;
  if (!is_letter(line[0])) {
    report_stderr("Syntax error...");
    return nullptr;
  }
  // Recording would append to the body file while a body is read from it.
  if (actvdepth > 0) return "function definition inside an expansion";
  begin_defn(line, skip_word(kw));
  return nullptr;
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
  index_name(*d);
  ++ndefn;
}

defn* add_defn() {
  defntab.resize(static_cast<size_t>(ndefn));
  return &defntab.emplace_back();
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
  const size_t line_at = form.next_piece;
  if (!lay_out_next_line(fnmirror, d.parm, d.local, form)) return false;
  form.origins.push_back(body_origin_at(line_at));
  return true;
}

// The last entry of `runs` (ordered by offset) that begins at or before `offset`, or null.
template <typename T>
static const T* last_at_or_before(const std::vector<T>& runs, size_t offset) {
  const auto after = std::upper_bound(runs.begin(), runs.end(), offset,
                                      [](size_t at, const T& r) { return at < r.offset; });
  return after == runs.begin() ? nullptr : &*(after - 1);
}

source_position body_origin_at(size_t offset) {
  const body_piece_origin* piece = last_at_or_before(body_pieces_written, offset);
  const body_file_run* run = last_at_or_before(body_files_written, offset);
  if (!piece || !run) return source_position{};
  return source_position{run->file, piece->source_offset};
}

void defn_reset() {
  defntab.clear();
  ndefn = 0;
  defining = 0;
  fnfile = nullptr;
  fnmirror.clear();
  body_pieces_written.clear();
  body_files_written.clear();
}

}  // namespace talpo
