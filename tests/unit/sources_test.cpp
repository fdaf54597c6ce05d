// Sources held in memory: a mapped file (hold_source) against its plain twin,
// the same file read (read_whole), on generated files.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>

#include "base/text.h"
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

// A mapped source whose lease breaks (this process opens it for writing and
// empties it: the signal comes to this process itself) keeps its bytes, a
// copy in the mapping's place; pages that the reader gives back then are
// those of the copy, which keeps them, while a source still leased gives
// back its file's pages, which read the same again.
TEST(Sources, ABrokenLeaseLeavesACopyThatKeepsItsPages) {
  talpo_test::scratch_dir dir;
  uint64_t state = 9;
  std::string content(3 << 20, '\0');
  for (char& c : content) c = static_cast<char>(next_random(state));
  const std::string kept_name = (dir.path() / "kept.asm").string();
  const std::string broken_name = (dir.path() / "broken.asm").string();
  talpo_test::write_file(kept_name, content);
  talpo_test::write_file(broken_name, content);
  if (!leases_work(broken_name)) GTEST_SKIP() << "this file system grants no read lease";
  source_bytes kept, broken;
  for (auto [name, bytes] : {std::pair{&kept_name, &kept}, std::pair{&broken_name, &broken}}) {
    const int fd = open(name->c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    ASSERT_EQ(hold_source(*name, fd, st, SIZE_MAX, *bytes), READ_OK);
    close(fd);
    ASSERT_TRUE(bytes->is_mapped());
  }
  const int writer = open(broken_name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);  // waits for the copy
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "new\n", 4), 4);
  close(writer);
  for (const source_bytes* bytes : {&kept, &broken}) {
    ASSERT_NE(text_passed, nullptr);
    text_passed(bytes->view().data(), bytes->view().data() + bytes->view().size());
    EXPECT_EQ(bytes->view(), content);
  }
  kept = source_bytes{};
  broken = source_bytes{};
  sources_reset();
  EXPECT_EQ(text_passed, nullptr);
}

// The descriptor of this process that is open on the file `name`, or -1.
int descriptor_open_on(const std::string& name) {
  char wanted[PATH_MAX];
  if (!realpath(name.c_str(), wanted)) return -1;
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return -1;
  int found = -1;
  while (const dirent* entry = readdir(fds)) {
    char target[PATH_MAX];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::string(target) == wanted) found = std::atoi(entry->d_name);
  }
  closedir(fds);
  return found;
}

// What a run stopped past the lease-break time meets: the kernel has let
// the lease go without the run, and the file was cut short. The child lets
// the lease go itself, empties the file and reads the mapping: it ends with
// the message and status 255, not of SIGBUS.
TEST(Sources, AFileCutShortUnderAnUnansweredLeaseEndsTheRunWithAMessage) {
  struct sigaction bus;
  ASSERT_EQ(sigaction(SIGBUS, nullptr, &bus), 0);
  if ((bus.sa_flags & SA_SIGINFO) || bus.sa_handler != SIG_DFL) GTEST_SKIP() << "SIGBUS is handled by a sanitizer";
  talpo_test::scratch_dir dir;
  const std::string name = (dir.path() / "cut.asm").string();
  talpo_test::write_file(name, std::string(1 << 20, 'x'));
  if (!leases_work(name)) GTEST_SKIP() << "this file system grants no read lease";
  const std::string out = (dir.path() / "child.out").string();
  fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(to, STDOUT_FILENO);
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    source_bytes held;
    if (fd < 0 || fstat(fd, &st) != 0 || hold_source(name, fd, st, SIZE_MAX, held) != READ_OK || !held.is_mapped())
      _exit(1);
    close(fd);
    const int lease = descriptor_open_on(name);
    if (lease < 0 || fcntl(lease, F_SETLEASE, F_UNLCK) != 0 || truncate(name.c_str(), 0) != 0) _exit(2);
    volatile char last = held.view()[held.view().size() - 1];
    (void)last;
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(talpo_test::read_file(out), "Source file " + name + " was cut short during the run\n");
}

}  // namespace
}  // namespace talpo
