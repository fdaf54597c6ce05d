// Source files held in memory from pass 1, which reads them, to the end of
// pass 2, which assembles the same bytes (docs/choices.md, 28). A large
// regular file of the run's user is mapped, not read: its pages are the
// file system's own, so holding it costs no copy and no page of the run's.
// A read lease keeps the promise of one program for both passes: a process
// that opens the file for writing (or truncates it) waits until the run has
// copied what it maps into memory of its own, in the same place. Any other
// file (a pipe, a FIFO, a device, a small file, another user's, one that
// someone holds open for writing) is read into memory of the run's. A
// run stopped past the lease-break time may find its file cut short: it
// then ends with "Source file NAME was cut short during the run" (status
// 255, its outputs removed), never of SIGBUS.
//
// Owns: the mapped sources (fixed slots, which the signal handlers read)
// and the dispositions of SIGIO, SIGBUS and the stop signals while one is
// mapped.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace talpo {

enum read_outcome { READ_OK, READ_CANT_OPEN, READ_FAILED, READ_TOO_LONG };

// The bytes of one source file; they go when it is destroyed or emptied.
class source_bytes {
 public:
  source_bytes() = default;
  source_bytes(source_bytes&& other) noexcept;
  source_bytes& operator=(source_bytes&& other) noexcept;
  ~source_bytes();
  std::string_view view() const;
  // True when the bytes are the file's mapped pages (or the copy made in
  // their place), false when they were read.
  bool is_mapped() const;

 private:
  friend read_outcome read_whole(int fd, const struct stat& st, size_t limit, source_bytes& bytes);
  friend read_outcome hold_source(const std::string& name, int fd, const struct stat& st, size_t limit,
                                  source_bytes& bytes);
  void release();
  std::unique_ptr<char[]> owned_;  // read bytes, or null
  size_t size_ = 0;
  int mapped_ = -1;                // the slot of a mapped file, or -1
};

// The whole file `name`, open as `fd` with the status `st`, held in `bytes`:
// mapped under a read lease where that can be had (see above), else read
// with read_whole. READ_TOO_LONG for more than `limit` bytes.
read_outcome hold_source(const std::string& name, int fd, const struct stat& st, size_t limit, source_bytes& bytes);

// The plain twin of the mapping, and the way of every other file: reads
// from `fd` to its end into memory of the run's, sized by `st` for a regular
// file, grown by doubling for a pipe, a device or a file that grows
// meanwhile, up to one byte past `limit`, which proves the source too long.
read_outcome read_whole(int fd, const struct stat& st, size_t limit, source_bytes& bytes);

// Back to the state of a fresh process once every source_bytes is
// destroyed: SIGIO as it was found.
void sources_reset();

}  // namespace talpo
