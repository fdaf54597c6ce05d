#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace talpo {

int create_temp_fd(const char* name) {
  if (unlink(name) != 0 && errno != ENOENT) return -1;
  // O_EXCL: a file put at the name since the unlink is refused, not opened;
  // with it no symbolic link is followed either.
  int fd;
  while ((fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)) < 0 && errno == EINTR) {
  }
  return fd;
}

}  // namespace talpo
