#include "base/diag.h"

#include <cerrno>
#include <cstring>

#include "base/lines.h"
#include "base/state.h"

namespace talpo {

int32_t error_count = 0;

namespace {

const delivered_line* followed = nullptr;

// "b.asm," when more than one source file is assembled, then "12: ".
void print_position(int file, int32_t line) {
  if (file_count > 1) std::printf("%s,", source_name(file));
  std::printf("%d: ", static_cast<int>(line));
}

// ---- The gnu form.

void print_place(uint32_t file, uint32_t line, const char* kind) {
  std::printf("%s:%u: %s: ", source_name(static_cast<int>(file)), static_cast<unsigned>(line), kind);
}

void print_place(source_position at, const char* kind) { print_place(at.file, line_of(at), kind); }

// Where the line read last was written; without the reader's record (the
// tests that call the handlers directly), the current file and running line.
void print_followed_place(const char* kind) {
  if (followed)
    print_place(followed->origin(), kind);
  else
    print_place(static_cast<uint32_t>(file_index), static_cast<uint32_t>(line_number), kind);
}

// One note per running invocation of the line, innermost first.
void print_notes() {
  for (const expansion_site* s = followed ? followed->expanded_from : nullptr; s; s = s->outer) {
    print_place(s->invoked_at(), "note");
    std::printf("in expansion of macro %s\n", s->macro);
  }
}

// The statement after an error's message line: a line of its own, so that
// the next message begins a line, even where the statement has no newline
// (a piece of a long line, or the last line of a file).
void print_source_line() {
  const char* text = followed && followed->text ? followed->text : line_buffer;
  const size_t n = std::strlen(text);
  std::fputs(text, stdout);
  if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stdout);
}

// "TAGNAME -- ": what a message about a name begins with.
void print_naming(const char* tag, std::string_view name) {
  std::printf("%s%.*s -- ", tag, static_cast<int>(name.size()), name.data());
}

// "FILE:LINE: error: ", the message (after the name it is about, if `tag`),
// the statement and the notes.
void print_gnu_error(const char* tag, std::string_view name, const char* msg) {
  print_followed_place("error");
  if (tag) print_naming(tag, name);
  std::printf("%s\n", msg);
  print_source_line();
  print_notes();
}

}  // namespace

void diag_follow_line(const delivered_line* line) { followed = line; }

void asm_error(const char* msg) {
  if (opt_gnu) {
    print_gnu_error(nullptr, {}, msg);
  } else {
    std::printf("%s", line_buffer);
    print_position(file_index, line_number);
    std::printf("%s\n", msg);
  }
  count_error();
}

void asm_error_naming(const char* tag, std::string_view name, const char* msg) {
  if (!opt_gnu) {
    print_naming(tag, name);
    asm_error(msg);
    return;
  }
  print_gnu_error(tag, name, msg);
  count_error();
}

void asm_warning(const char* msg) {
  if (!opt_gnu) {
    print_position(file_index, line_number);
    std::printf("Warning --- %s\n", msg);
    return;
  }
  print_followed_place("warning");
  std::printf("%s\n", msg);
  print_notes();
}

void asm_warning_at(int file, int32_t line, int32_t line_in_file, const char* msg) {
  if (opt_gnu) {
    print_place(static_cast<uint32_t>(file), static_cast<uint32_t>(line_in_file), "warning");
    std::printf("%s\n", msg);
    return;
  }
  print_position(file, line);
  std::printf("Warning --- %s\n", msg);
}

void fatal_error(const char* msg) {
  std::printf("%s\n", msg);
  throw fatal_stop{EXIT_FATAL};
}

void fatal_error_at_line(const char* msg) {
  if (!opt_gnu) fatal_error(msg);
  print_gnu_error(nullptr, {}, msg);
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

// With 300 errors the status is 254, so a counted total never looks like EXIT_FATAL.
int error_status() { return error_count > EXIT_MAX_ERRORS ? EXIT_MAX_ERRORS : error_count; }

bool close_checked(FILE*& fp, const char* what, int first_errno) {
  if (!fp) return true;
  bool ok = !std::ferror(fp) && first_errno == 0;
  // Cleared so that a stale value is not reported as the reason for this flush.
  errno = 0;
  if (std::fflush(fp) != 0) ok = false;
  // Saved before fclose, which may overwrite errno.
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

void diag_reset() {
  error_count = 0;
  followed = nullptr;
}

}  // namespace talpo
