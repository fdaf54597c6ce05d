#include "frontend/reader.h"

#include <cstring>

#include "driver/diag.h"
#include "driver/driver.h"
#include "frontend/fields.h"
#include "macro/macro.h"

namespace talpo {

text_stream src_file;
char fnline[FNLINE_SIZE];
uint16_t firstpass = 1;

// The macro-body file is created by the first call of getline in a run.
static bool fnfile_pending = true;

void reader_set_source(FILE* fp) { src_file = text_stream{fp, false}; }

bool read_text_line(text_stream& s, char* buf, int size) {
  int n = 0;
  if (s.fp && !s.ended) {
    while (n < size - 1) {
      int c = getc_unlocked(s.fp);
      if (c == EOF) break;
      if (c == '\r') continue;
      if (c == 0x1A) {
        s.ended = true;
        break;
      }
      buf[n++] = static_cast<char>(c);
      if (c == '\n') break;
    }
  }
  buf[n] = '\0';
  return n > 0;
}

char* fetch(char* buf) {
  while (actvdepth > 0) {
    if (!read_text_line(fnfile, buf, FNLINE_SIZE)) {
      sys_error("fetch():  fnfile returned NULL.");
      return buf;
    }
    if (buf[0] != 3) return buf;
    end_function();  // a body's terminator line is never delivered
  }
  read_text_line(src_file, buf, FNLINE_SIZE);
  return buf;
}

// A word of the macro syntax: bytes from 0x21 to 0x7F.
static const char* skip_word(const char* p) {
  while (static_cast<unsigned char>(*p) >= 0x21 && static_cast<unsigned char>(*p) <= 0x7F) ++p;
  return p;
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

  const size_t len = strnlen(text, LINE_BUFFER_SIZE - 1);
  std::memcpy(buf, text, len);
  buf[len] = '\0';
  return buf;
}

void reader_reset() {
  src_file = text_stream{};
  fnline[0] = '\0';
  firstpass = 1;
  fnfile_pending = true;
}

}  // namespace talpo
