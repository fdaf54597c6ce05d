#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace talpo {

int open_temp_fd(const char* name) {
  int fd;
  while ((fd = open(name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666)) < 0 && errno == EINTR) {
  }
  if (fd < 0) return -1;
  struct stat st;
  // A second name for the file (a planted hard link) would make emptying it
  // destroy someone else's file.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
    close(fd);
    return -1;
  }
  // O_NONBLOCK only kept a planted FIFO from blocking the open itself.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int cut_after_position(FILE* fp) {
  if (std::fflush(fp) != 0) return errno ? errno : EIO;
  const int fd = fileno(fp);
  const off_t end = lseek(fd, 0, SEEK_CUR);
  struct stat st;
  if (end < 0 || fstat(fd, &st) != 0) return errno ? errno : EIO;
  if (st.st_size > end && ftruncate(fd, end) != 0) return errno ? errno : EIO;
  return 0;
}

}  // namespace talpo
