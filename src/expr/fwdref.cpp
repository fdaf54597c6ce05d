#include "expr/fwdref.h"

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

// Writes out the records still in the stream's buffer; a failure counts as
// a failed write.
void flush_records() {
  if (std::fflush(fwd_file) != 0 && first_write_errno == 0) first_write_errno = errno ? errno : EIO;
}

// The unlocked forms: only this thread uses the stream.
void put_u16(uint16_t v) {
  if ((putc_unlocked(v & 0xFF, fwd_file) == EOF || putc_unlocked(v >> 8, fwd_file) == EOF) && first_write_errno == 0)
    first_write_errno = errno ? errno : EIO;
}

// Pass 2 reads the records a block at a time, not a byte per getc. in_block
// holds the bytes from in_at to in_end not yet taken.
unsigned char in_block[4096];
size_t in_at = 0;
size_t in_end = 0;

// Reads the next block after the bytes left over from the one before; false
// when fewer than the 4 bytes of a record are then ready: the end of the
// file (a read error ends it too). Once per block: out of line.
[[gnu::noinline]] bool refill() {
  const size_t left = in_end - in_at;
  for (size_t i = 0; i < left; ++i) in_block[i] = in_block[in_at + i];
  in_at = 0;
  in_end = left + std::fread(in_block + left, 1, sizeof in_block - left, fwd_file);
  return in_end >= 4;
}

// Makes the 4 bytes of a record ready at in_at.
bool record_ready() { return in_end - in_at >= 4 || refill(); }

// Takes the next record's two 16-bit little-endian numbers.
bool take_record(uint16_t& file, uint16_t& line) {
  if (!record_ready()) return false;
  const unsigned char* p = in_block + in_at;
  file = static_cast<uint16_t>(p[0] | (p[1] << 8));
  line = static_cast<uint16_t>(p[2] | (p[3] << 8));
  in_at += 4;
  return true;
}

bool read_record(fwd_position& pos) {
  uint16_t file, line;
  if (!take_record(file, line)) return false;
  uint32_t high = 0;
  if (file == WIDE_LINE_MARKER) {
    high = line;
    if (!take_record(file, line)) return false;
  }
  pos.file = file;
  pos.line = static_cast<int32_t>((high << 16) | line);
  return true;
}

}  // namespace

// The stream's buffer; the stream is closed before the next run opens it again.
static char fwd_buffer[64 * 1024];

void fwd_create() {
  // A new file each run: no record of an earlier run, nor of anyone else, can
  // be read in pass 2.
  const int fd = create_temp_fd(FWD_FILE_NAME);
  if (fd < 0) fatal_error("Can't create temp file");
  if (!(fwd_file = fdopen(fd, "w+b"))) {
    close(fd);
    fatal_error("Can't create temp file");
  }
  // A program with many forward references writes one record per name:
  // stdio's 4 KB would make that a write call every thousand records.
  std::setvbuf(fwd_file, fwd_buffer, _IOFBF, sizeof fwd_buffer);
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
  // A lost record would silently change an instruction's size in pass 2.
  flush_records();
  if (first_write_errno != 0 || std::ferror(fwd_file)) {
    fwd_close();  // reports the failure, once
    throw fatal_stop{EXIT_FATAL};
  }
  std::rewind(fwd_file);
  in_at = in_end = 0;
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
  return close_checked(fwd_file, FWD_CLOSE_LABEL, first_write_errno);
}

void fwd_reset() {
  fwd_file = nullptr;
  first_write_errno = 0;
  fwd_pending = fwd_position{};
  in_at = in_end = 0;
}

}  // namespace talpo
