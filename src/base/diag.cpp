#include "base/diag.h"

#include <cerrno>
#include <cstring>

#include "base/state.h"

namespace talpo {

int32_t error_count = 0;

// "b.asm," when more than one source file is assembled, then "12: ".
static void print_position(int file, int32_t line) {
  if (file_count > 1) std::printf("%s,", source_name(file));
  std::printf("%d: ", static_cast<int>(line));
}

void asm_error(const char* msg) {
  std::printf("%s", line_buffer);
  print_position(file_index, line_number);
  std::printf("%s\n", msg);
  count_error();
}

void asm_warning(const char* msg) { asm_warning_at(file_index, line_number, msg); }

void asm_warning_at(int file, int32_t line, const char* msg) {
  print_position(file, line);
  std::printf("Warning --- %s\n", msg);
}

void fatal_error(const char* msg) {
  std::printf("%s\n", msg);
  throw fatal_stop{EXIT_FATAL};
}

void sys_error(const char* msg) { std::printf("%s\n", msg); }

void report_stderr(const char* msg) {
  std::fflush(stdout);  // keep the console in the order the messages were raised
  std::fprintf(stderr, "%s\n", msg);
}

void count_error() {
  if (error_count < INT32_MAX) ++error_count;
}

int error_status() { return error_count > EXIT_MAX_ERRORS ? EXIT_MAX_ERRORS : error_count; }

bool close_checked(FILE*& fp, const char* what, int first_errno) {
  if (!fp) return true;
  bool ok = !std::ferror(fp) && first_errno == 0;
  errno = 0;
  if (std::fflush(fp) != 0) ok = false;
  int err = first_errno ? first_errno : errno;
  if (std::fclose(fp) != 0) {
    ok = false;
    if (!err) err = errno;
  }
  fp = nullptr;
  if (!ok) {
    if (err)
      std::printf("Can't write %s: %s\n", what, std::strerror(err));
    else
      std::printf("Can't write %s\n", what);
  }
  return ok;
}

void diag_reset() { error_count = 0; }

}  // namespace talpo
