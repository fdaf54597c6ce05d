// Opening the two temporary files of the working directory safely, and
// cutting a file that was rewritten from its start without being emptied.
#pragma once

#include <cstdio>

namespace talpo {

// Opens `name` for reading and writing, creating it if needed, without
// following a symbolic link, and accepts only a regular file with no other
// name (no hard link). Returns the
// descriptor (close-on-exec), or -1 when the file cannot be used. The file is
// not emptied: the caller locks or truncates it as it needs.
int open_temp_fd(const char* name);

// Flushes `fp` and cuts its file after the stream's position, where writing
// over an old file from its start stopped; a file no longer than that is left
// alone. Emptying a file as it is opened frees its blocks, which ext4 makes
// the writer wait for; writing over the old bytes and cutting only what is
// left over costs nothing when the new bytes are as long as the old ones.
// Returns 0, or the errno of the failed flush or cut.
int cut_after_position(FILE* fp);

// fwrite of `n` bytes, without the stream's lock where the C library offers
// that: the assembler runs on one thread, and for a short record the lock
// costs as much as the copy.
inline size_t write_bytes(const void* bytes, size_t n, FILE* fp) {
#ifdef __GLIBC__
  return fwrite_unlocked(bytes, 1, n, fp);
#else
  return std::fwrite(bytes, 1, n, fp);
#endif
}

}  // namespace talpo
