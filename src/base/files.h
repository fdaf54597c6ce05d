// Opening the two temporary files of the working directory safely.
#pragma once

namespace talpo {

// Opens `name` for reading and writing, creating it if needed, without
// following a symbolic link, and accepts only a regular file with no other
// name (no hard link). Returns the
// descriptor (close-on-exec), or -1 when the file cannot be used. The file is
// not emptied: the caller locks or truncates it as it needs.
int open_temp_fd(const char* name);

}  // namespace talpo
