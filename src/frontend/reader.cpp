#include "frontend/reader.h"

#include <cstring>

#include "base/chars.h"
#include "base/diag.h"
#include "base/state.h"
#include "macro/defn.h"
#include "macro/expand.h"

namespace talpo {

text_cursor src_file;
char fnline[FNLINE_SIZE];

// The macro-body file is created by the first call of getline in a run.
static bool fnfile_pending = true;

void reader_set_source(std::string_view bytes) { src_file = text_begin(bytes); }

char* fetch(char* buf) {
  while (actvdepth > 0) {
    if (!read_body_line(buf, FNLINE_SIZE)) {
      sys_error("fetch():  fnfile returned NULL.");
      abandon_activations();  // so that later files and pass 2 are read again
      return buf;
    }
    if (buf[0] != 3) return buf;
    end_function();  // a body's terminator line is never delivered
  }
  read_line_piece(src_file, buf, FNLINE_SIZE);
  return buf;
}

// "!" word, blanks, macro name, arguments: starts the macro if one is defined.
static void invoke_macro(const char* text) {
  const char* p = skip_blanks(skip_word(text));
  defn* d = find_defn(p);
  if (d && init_actvfunc(d) == 0) parse_list(activation_args(), skip_word(p));
}

char* getline(char* buf) {
  if (fnfile_pending) {
    fnfile_pending = false;
    if (open_fnfile() != 0) fatal_error("error upon initial entry to getline()");
  }
  firstpass = pass_number == 1 ? 1 : 0;
  fetch(fnline);
  const unsigned char first = static_cast<unsigned char>(fnline[0]);
  if (first == 0 || first == 0xFF) return nullptr;

  char* text = expand_line(fnline);
  if (text[0] == '!' && !defining)
    invoke_macro(text);
  else
    text = scan_defn(text);

  const size_t len = std::strlen(text);
  if (len <= LINE_BUFFER_SIZE - 1) {
    std::memcpy(buf, text, len + 1);
    return buf;
  }
  // A longer expansion keeps what fits and its newline, so that the report
  // and the listing still show it as one line.
  note_line_error("expanded line too long");
  std::memcpy(buf, text, LINE_BUFFER_SIZE - 2);
  buf[LINE_BUFFER_SIZE - 2] = '\n';
  buf[LINE_BUFFER_SIZE - 1] = '\0';
  return buf;
}

void reader_reset() {
  src_file = text_cursor{};
  fnline[0] = '\0';
  fnfile_pending = true;
}

}  // namespace talpo
