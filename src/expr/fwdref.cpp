#include "expr/fwdref.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "base/diag.h"
#include "base/files.h"
#include "base/state.h"

namespace talpo {

FILE* fwd_file = nullptr;
fwd_position fwd_pending;

namespace {

constexpr uint16_t WIDE_LINE_MARKER = 0;  // file index of a marker record

// errno of the first write of a record that failed, 0 while all went well:
// the stream keeps only the fact of the failure, not its reason.
int first_write_errno = 0;

// The file is written over from its start in pass 1 and cut after the last
// record when pass 2 begins (or when the run ends before it): true once cut.
bool fwd_cut = false;

// Cuts what an earlier run left after this run's records; a failure counts
// as a failed write.
void cut_old_records() {
  fwd_cut = true;
  if (const int err = cut_after_position(fwd_file); err != 0 && first_write_errno == 0) first_write_errno = err;
}

// The unlocked forms: only this thread uses the stream, and the locking
// calls cost more than the bytes themselves.
void put_u16(uint16_t v) {
  if ((putc_unlocked(v & 0xFF, fwd_file) == EOF || putc_unlocked(v >> 8, fwd_file) == EOF) && first_write_errno == 0)
    first_write_errno = errno ? errno : EIO;
}

bool get_u16(uint16_t& v) {
  const int lo = getc_unlocked(fwd_file);
  const int hi = getc_unlocked(fwd_file);
  if (lo == EOF || hi == EOF) return false;
  v = static_cast<uint16_t>(lo | (hi << 8));
  return true;
}

bool read_record(fwd_position& pos) {
  uint16_t file, line;
  if (!get_u16(file) || !get_u16(line)) return false;
  uint32_t high = 0;
  if (file == WIDE_LINE_MARKER) {
    high = line;
    if (!get_u16(file) || !get_u16(line)) return false;
  }
  pos.file = file;
  pos.line = static_cast<int32_t>((high << 16) | line);
  return true;
}

}  // namespace

void fwd_create() {
  // Lock before writing: a second run in this directory waits here until the
  // first one has finished with both temporary files. The old records are
  // written over, and what is left of them cut at fwd_rewind.
  const int fd = open_temp_fd(FWD_FILE_NAME);
  if (fd < 0) fatal_error("Can't create temp file");
  int locked;
  while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (locked != 0 || !(fwd_file = fdopen(fd, "w+b"))) {
    close(fd);
    fatal_error("Can't create temp file");
  }
  std::rewind(fwd_file);
  fwd_cut = false;
}

void fwd_write() {
  const uint32_t line = static_cast<uint32_t>(line_number);
  if (line > 0xFFFF) {
    put_u16(WIDE_LINE_MARKER);
    put_u16(static_cast<uint16_t>(line >> 16));
  }
  put_u16(static_cast<uint16_t>(file_index));
  put_u16(static_cast<uint16_t>(line));
}

void fwd_rewind() {
  // A lost record would silently change an instruction's size in pass 2, and
  // an old one left behind would be read as this run's.
  cut_old_records();
  if (first_write_errno != 0 || std::ferror(fwd_file)) {
    fwd_close();  // reports the failure, once
    throw fatal_stop{EXIT_FATAL};
  }
  std::rewind(fwd_file);
  fwd_pending = fwd_position{};
  fwd_next();
}

void fwd_next() {
  fwd_position next;
  fwd_pending = read_record(next) ? next : fwd_position{};
}

// A constant, not a built string: this runs on the way out after "Out of memory".
constexpr char FWD_CLOSE_LABEL[] = "temp file tztztz00.Fwd";
static_assert(std::string_view(FWD_CLOSE_LABEL).substr(10) == FWD_FILE_NAME);

bool fwd_close() {
  if (fwd_file && !fwd_cut) cut_old_records();  // the run ended in pass 1
  return close_checked(fwd_file, FWD_CLOSE_LABEL, first_write_errno);
}

void fwd_reset() {
  fwd_file = nullptr;
  first_write_errno = 0;
  fwd_cut = false;
  fwd_pending = fwd_position{};
}

}  // namespace talpo
