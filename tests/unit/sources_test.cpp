// Sources held in memory: a mapped file (hold_source) against its plain twin,
// the same file read (read_whole), on generated files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "driver/sources.h"
#include "support/run.h"

namespace talpo {
namespace {

// splitmix64, as the other generated tests use it.
uint64_t next_random(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// True when this file system grants this process a read lease.
bool leases_work(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  const bool granted = fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  if (granted) fcntl(fd, F_SETLEASE, F_UNLCK);
  if (fd >= 0) close(fd);
  return granted;
}

// Files of sizes on both sides of the size from which sources are mapped
// and of page boundaries, with every byte value (carriage returns, 0x1A and
// NULs among them): held, each gives the bytes it holds, as read. A file
// longer than the limit is too long either way; the held bytes of one file
// survive the holding of the next.
TEST(Sources, HeldFilesGiveTheBytesThatReadingGives) {
  talpo_test::scratch_dir dir;
  uint64_t state = 5;
  const size_t sizes[] = {1, 4095, 4096, 65536, 131071, 131072, 131073, 135168, 200003, 262144, 300001};
  source_bytes previous;
  std::string previous_content;
  for (const size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string content(size, '\0');
    for (char& c : content) c = static_cast<char>(next_random(state));
    const std::string name = (dir.path() / ("src" + std::to_string(size) + ".asm")).string();
    talpo_test::write_file(name, content);
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    source_bytes held, read;
    EXPECT_EQ(hold_source(name, fd, st, SIZE_MAX, held), READ_OK);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    EXPECT_EQ(read_whole(fd, st, SIZE_MAX, read), READ_OK);
    EXPECT_EQ(held.view(), content);
    EXPECT_EQ(read.view(), content);
    if (leases_work(name)) {
      EXPECT_EQ(held.is_mapped(), size >= 131072);  // the size from which sources are mapped
    }
    EXPECT_FALSE(read.is_mapped());
    source_bytes too_long;
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    EXPECT_EQ(hold_source(name, fd, st, size - 1, too_long), READ_TOO_LONG);
    close(fd);
    EXPECT_EQ(previous.view(), previous_content);
    previous = std::move(held);
    previous_content = content;
  }
  previous = source_bytes{};
  EXPECT_EQ(previous.view(), "");
  sources_reset();
}

}  // namespace
}  // namespace talpo
