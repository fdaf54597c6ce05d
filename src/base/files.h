// Creating the two temporary files of the working directory safely.
#pragma once

#include <cstdio>

namespace talpo {

// Removes whatever is at `name` (a file, a link, a FIFO; never a directory)
// and creates a new, empty regular file there, readable and writable by its
// owner only, opened for reading and writing (close-on-exec). An existing
// file is never opened, so nothing planted at the name (a link to another
// file, a file that someone else keeps open) is ever read or written. The
// caller holds the lock that keeps other runs of the directory away.
// Returns the descriptor, or -1 when the name cannot be cleared or created.
int create_temp_fd(const char* name);

// fwrite of `n` bytes, without the stream's lock where the C library offers
// that: the assembler runs on one thread, so the lock guards nothing.
inline size_t write_bytes(const void* bytes, size_t n, FILE* fp) {
#ifdef __GLIBC__
  return fwrite_unlocked(bytes, 1, n, fp);
#else
  return std::fwrite(bytes, 1, n, fp);
#endif
}

}  // namespace talpo
