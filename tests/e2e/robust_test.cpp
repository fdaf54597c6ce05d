// Runs under hostile files and conditions: planted links, sources that can be
// read only once or change during the run, closed descriptors, a broken
// console pipe, interrupting signals, concurrent runs, huge command lines and
// an exhausted heap. Each case checks the files it puts at risk byte for
// byte, the outputs and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/diag.h"
#include "base/state.h"
#include "driver/driver.h"
#include "expr/symtab.h"
#include "frontend/reader.h"
#include "macro/defn.h"
#include "support/run.h"
#include "unit/fixture.h"

namespace talpo_test {
namespace {

using namespace std::chrono_literals;

// A program with a forward reference, so the forward-reference file holds a record.
const std::string prog =
    "start\tlda later\n"
    "\tsta $0200\n"
    "loop\tdex\n"
    "\tbne loop\n"
    "\tjmp start\n"
    "later\tnop\n";

// Another program of the same name, to tell the two apart.
const std::string other_prog = "\tldx #$42\n\trts\n";

const std::string victim_bytes = "precious bytes\n";
const char* const output_exts[] = {".lst", ".s19", ".hex", ".bin", ".sym", ".crf"};

// The output files named `base` in `dir` (regular files, or links to them),
// by extension, with their content.
std::map<std::string, std::string> outputs(const fs::path& dir, const std::string& base = "prog") {
  std::map<std::string, std::string> files;
  for (const char* ext : output_exts)
    if (fs::is_regular_file(dir / (base + ext))) files[ext] = read_file(dir / (base + ext));
  return files;
}

// The outputs of a plain run on regular files `sources` (name, content).
std::map<std::string, std::string> reference_outputs(const std::vector<std::pair<std::string, std::string>>& sources,
                                                     const std::vector<std::string>& switches) {
  scratch_dir dir;
  std::vector<std::string> args;
  for (const auto& [name, content] : sources) {
    dir.write(name, content);
    args.push_back(name);
  }
  args.insert(args.end(), switches.begin(), switches.end());
  const run_result r = run_talpo(dir.path(), args);
  EXPECT_EQ(r.status, 0) << r.out;
  return outputs(dir.path(), fs::path(sources.front().first).stem().string());
}

run_options timeout(int seconds) {
  run_options o;
  o.timeout_seconds = seconds;
  return o;
}

run_options closing(const std::vector<int>& fds) {
  run_options o;
  o.closed_fds = fds;
  return o;
}

run_options ignoring(int sig) {
  run_options o;
  o.ignored_signals = {sig};
  return o;
}

// Unused under AddressSanitizer, which skips the one test that limits memory.
[[maybe_unused]] run_options address_space(unsigned long kib) {
  run_options o;
  o.address_space_kib = kib;
  return o;
}

bool names_fifo(const fs::path& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

void make_fifo(const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }

// Writes `content` into the FIFO `p` once its reader has opened it.
void feed_fifo(const fs::path& p, const std::string& content) {
  int fd = -1;
  for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
    fd = open(p.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) break;
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_GE(fd, 0) << "nobody opened " << p << " for reading";
  fcntl(fd, F_SETFL, 0);
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(fd);
}

// Opens the FIFO `fifo` for reading once `run` opens it for writing (talpo
// then waits there, between the passes when it is an output), calls
// `meanwhile`, then reads everything talpo writes into it. Kills the run when
// it never opens the FIFO.
template <class F>
std::string read_fifo_output(const fs::path& fifo, running_talpo& run, F&& meanwhile) {
  auto opened = std::async(std::launch::async, [&] { return open(fifo.c_str(), O_RDONLY); });
  if (opened.wait_for(20s) != std::future_status::ready) {
    kill(run.pid, SIGKILL);
    close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    ADD_FAILURE() << "talpo never opened " << fifo;
    return "";
  }
  const int fd = opened.get();
  if (fd < 0) {
    ADD_FAILURE() << "cannot read " << fifo;
    return "";
  }
  meanwhile();
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Checks a run whose hex output was a FIFO, read into `hex_text`: status 0,
// the hex text and every other output as in `expected`.
void expect_outputs_with_fifo_hex(const run_result& r, const std::string& hex_text, const fs::path& dir,
                                  const std::map<std::string, std::string>& expected) {
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(hex_text, expected.at(".hex"));
  std::map<std::string, std::string> want = expected;
  want.erase(".hex");  // the FIFO, read by the test
  EXPECT_EQ(outputs(dir), want);
}

void wait_for_file(const fs::path& p) {
  for (auto deadline = std::chrono::steady_clock::now() + 30s; !fs::exists(p);) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << p << " never appeared";
    std::this_thread::sleep_for(1ms);
  }
}

std::string repeat(const std::string& line, int n) {
  std::string s;
  s.reserve(line.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// ---- Planted temporary files

// The status of `p` itself (a link is not followed).
struct stat status_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
  return st;
}

// The first `n` bytes of the file open as `fd`, read from its start.
std::string bytes_at_start(int fd, size_t n) {
  std::string s(n, '\0');
  const ssize_t got = pread(fd, s.data(), n, 0);
  s.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return s;
}

// Whatever another user put at a temporary file's name before the run (a
// link to someone's file, a FIFO, a file of their own that they keep open
// and can write at any time) is removed, not opened: the run creates a new
// file of its own there, and what was planted is untouched.
TEST(PlantedTempFiles, AreReplacedByANewFileOfTheRunAndWhatTheyPointAtIsKept) {
  const auto expected = reference_outputs({{"prog.asm", prog}}, {"-s19"});
  const std::string planted_bytes = std::string("\x01\x00\x03\x00", 4) + "planted\n";
  for (const char* temp : {"tztztz00.Fwd", "tztztztz.aux"}) {
    for (const std::string kind : {"symlink-victim", "hardlink-victim", "fifo", "foreign-file"}) {
      SCOPED_TRACE(std::string(temp) + " as " + kind);
      scratch_dir dir;
      dir.write("prog.asm", prog);
      const fs::path victim = dir.write("victim.txt", victim_bytes);
      const fs::path at = dir.path() / temp;
      int neighbour_fd = -1;
      if (kind == "symlink-victim") fs::create_symlink("victim.txt", at);
      if (kind == "hardlink-victim") fs::create_hard_link(victim, at);
      if (kind == "fifo") make_fifo(at);
      if (kind == "foreign-file") {
        dir.write(temp, planted_bytes);
        ASSERT_EQ(chmod(at.c_str(), 0666), 0);
        if (running_as_root()) {
          ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
        }
        neighbour_fd = open(at.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(neighbour_fd, 0);
      }

      const run_result r = run_talpo_with(dir.path(), {"prog.asm", "-s19"}, timeout(10));
      EXPECT_EQ(r.term_signal, 0);
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(outputs(dir.path()), expected);
      EXPECT_EQ(dir.read("victim.txt"), victim_bytes);
      EXPECT_EQ(fs::hard_link_count(victim), 1u);
      const struct stat st = status_of(at);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      EXPECT_EQ(st.st_nlink, 1u);
      EXPECT_EQ(st.st_uid, geteuid());
      if (S_ISREG(st.st_mode)) {  // reading a FIFO left there would wait for ever
        EXPECT_EQ(dir.read(temp), std::string(temp) == "tztztz00.Fwd" ? std::string("\x01\x00\x01\x00", 4) : "");
      }
      if (neighbour_fd >= 0) {
        EXPECT_EQ(bytes_at_start(neighbour_fd, 64), planted_bytes) << "the planted file was neither read nor written";
        close(neighbour_fd);
      }
    }
  }
}

// Another user's file at the name cannot be removed from a directory with
// the sticky bit (mode 1777, as /tmp): the run is refused and the file kept.
TEST(PlantedTempFiles, ThatCannotBeRemovedStopTheRun) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "root ignores permissions; install setpriv with: apt-get install util-linux";
  struct refused_case {
    const char* temp;
    const char* message;
  };
  const refused_case cases[] = {
      {"tztztz00.Fwd", "Can't create temp file\n"},
      {"tztztztz.aux", "error upon initial entry to getline()\n"},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.temp);
    scratch_dir dir;
    dir.write("prog.asm", prog);
    dir.write(c.temp, "someone else's\n");
    fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit);
    const run_result r = run_talpo_unprivileged(dir.path(), {"prog.asm"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(ends_with(r.out, c.message)) << r.out;
    EXPECT_EQ(dir.read(c.temp), "someone else's\n");
    EXPECT_FALSE(dir.exists("prog.lst"));
  }
}

// A link from a temporary file's name to the source makes the source a
// temporary file: refused before anything is removed.
TEST(PlantedTempFiles, ALinkToTheSourceIsRefusedBeforeAnythingIsRemoved) {
  for (const char* temp : {"tztztz00.Fwd", "tztztztz.aux"}) {
    SCOPED_TRACE(temp);
    scratch_dir dir;
    dir.write("prog.asm", prog);
    fs::create_symlink("prog.asm", dir.path() / temp);
    const run_result r = run_talpo(dir.path(), {"prog.asm", "-s19"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(ends_with(r.out, "as: can't assemble prog.asm: it is the temporary file " + std::string(temp) + "\n"))
        << r.out;
    EXPECT_TRUE(fs::is_symlink(dir.path() / temp));
    EXPECT_EQ(dir.read("prog.asm"), prog);
    EXPECT_TRUE(outputs(dir.path()).empty());
  }
}

// The owner of a planted forward-reference file rewrites its records while
// the run waits between the passes (its hex output is a FIFO): records past
// the first 64 KB, which pass 2 reads later, would lose the absolute form of
// `lda later`, and the run would end with status 0 and zero-page code. The
// run wrote and reads a file of its own, so nothing changes.
TEST(PlantedTempFiles, RewrittenByTheirOwnerDuringTheRunChangeNothing) {
  const std::string program = repeat("\tlda later\n", 30000) + "later\tequ $10\n";
  const auto expected = reference_outputs({{"prog.asm", program}}, {"-s19", "hex"});
  scratch_dir dir;
  dir.write("prog.asm", program);
  const fs::path fwd = dir.write("tztztz00.Fwd", "");
  ASSERT_EQ(chmod(fwd.c_str(), 0666), 0);
  const int neighbour_fd = open(fwd.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(neighbour_fd, 0);
  const fs::path hex = dir.path() / "prog.hex";
  make_fifo(hex);
  running_talpo run = start_talpo(dir.path(), {"prog.asm", "-s19", "hex"}, timeout(20));
  const std::string hex_text = read_fifo_output(hex, run, [&] {
    const std::string zeros(65536, '\0');
    EXPECT_EQ(pwrite(neighbour_fd, zeros.data(), zeros.size(), 65536), static_cast<ssize_t>(zeros.size()));
  });
  close(neighbour_fd);
  expect_outputs_with_fifo_hex(finish_talpo(run), hex_text, dir.path(), expected);
}

// ---- Output files: links are allowed, but not onto a source or a temp file

TEST(OutputLinks, MayPointElsewhereButNeverAtASourceOrATemporaryFile) {
  const auto expected = reference_outputs({{"prog.asm", prog}}, {"-s19"});
  {
    SCOPED_TRACE("listing linked to /dev/null and S-records to another directory");
    scratch_dir dir;
    dir.write("prog.asm", prog);
    fs::create_directory(dir.path() / "elsewhere");
    fs::create_symlink("/dev/null", dir.path() / "prog.lst");
    fs::create_symlink("elsewhere/kept.s19", dir.path() / "prog.s19");
    const run_result r = run_talpo(dir.path(), {"prog.asm", "-s19"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::is_symlink(dir.path() / "prog.lst"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "prog.s19"));
    EXPECT_EQ(dir.read("elsewhere/kept.s19"), expected.at(".s19"));
    EXPECT_EQ(dir.read("prog.sym"), expected.at(".sym"));
  }
  struct refused_case {
    const char* output;
    const char* target;
    const char* message;
  };
  const refused_case refused[] = {
      {"prog.lst", "prog.asm", "Can't create list file: prog.lst is a source file\n"},
      {"prog.s19", "tztztz00.Fwd", "Can't create object file: prog.s19 is a temporary file\n"},
      {"prog.sym", "tztztztz.aux", "Can't create symbol file: prog.sym is a temporary file\n"},
      {"prog.lst", "tztztz00.Fwd", "Can't create list file: prog.lst is a temporary file\n"},
  };
  for (const refused_case& c : refused) {
    SCOPED_TRACE(std::string(c.output) + " -> " + c.target);
    scratch_dir dir;
    dir.write("prog.asm", prog);
    fs::create_symlink(c.target, dir.path() / c.output);
    const run_result r = run_talpo(dir.path(), {"prog.asm", "-s19"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(ends_with(r.out, c.message)) << r.out;
    EXPECT_EQ(dir.read("prog.asm"), prog);
    // The forward reference of pass 1 is still recorded: 4 bytes, file 1, line 1.
    EXPECT_EQ(dir.read("tztztz00.Fwd"), std::string("\x01\x00\x01\x00", 4));
    EXPECT_TRUE(fs::is_symlink(dir.path() / c.output));
  }
}

// ---- Old outputs: replaced by the new bytes, never mixed with them

// A recursive macro invoked before its definition: pass 1 passes over the
// invocation, pass 2 expands it until "function nesting too deep" stops the
// run with its outputs half written.
const std::string stops_in_pass2 =
    repeat("\tlda $1234\n", 2000) + "! again\nagain\tMACRO\n\tnop\n! again\n\tENDM\n";

// More bytes than any output of these programs.
const std::string old_bytes = repeat("old bytes that must not survive\n", 20000);

TEST(OldOutputs, LongerOnesEndAsIfTheyHadNotExisted) {
  const std::vector<std::string> args = {"prog.asm", "-s19", "hex", "bin", "cre"};
  for (const std::string* source : {&prog, &stops_in_pass2}) {
    scratch_dir fresh, old;
    fresh.write("prog.asm", *source);
    old.write("prog.asm", *source);
    for (const char* ext : output_exts) old.write(std::string("prog") + ext, old_bytes);
    const run_result a = run_talpo(fresh.path(), args);
    const run_result b = run_talpo(old.path(), args);
    EXPECT_EQ(a.status, source == &prog ? 0 : 255) << a.out;
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(outputs(old.path()), outputs(fresh.path()));
  }
}

// Each output is emptied when it is opened (locked first), so a run that dies
// before it has written everything leaves files that are visibly short,
// never a new start over an old end that tools would accept. The last
// output is a FIFO that nobody reads: the run waits there, with every other
// output open, until SIGKILL (which no program can act on) ends it.
TEST(OldOutputs, AreEmptiedWhenOpenedSoARunKilledMeanwhileLeavesThemShort) {
  scratch_dir dir;
  dir.write("prog.asm", prog);
  for (const char* ext : {".s19", ".hex", ".bin", ".lst", ".sym"}) dir.write(std::string("prog") + ext, old_bytes);
  make_fifo(dir.path() / "prog.crf");
  running_talpo run = start_talpo(dir.path(), {"prog.asm", "-s19", "hex", "bin", "cre"}, timeout(20));
  for (auto deadline = std::chrono::steady_clock::now() + 10s; dir.read("prog.sym") == old_bytes;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the symbol file was never emptied";
    std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(50ms);
  kill(run.pid, SIGKILL);
  EXPECT_EQ(finish_talpo(run).term_signal, SIGKILL);
  for (const char* ext : {".s19", ".hex", ".bin", ".lst", ".sym"}) {
    EXPECT_EQ(dir.read(std::string("prog") + ext), "") << ext;
  }
}

// The status of the file at `p` (a link is followed).
struct stat followed_status(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
  return st;
}

// An old output that is a plain file of the run's user, with one link and
// nothing but its mode to keep, is replaced by a new file (another inode)
// with that mode, whatever the umask would give a new file; the new file
// holds what a run in a fresh directory writes.
TEST(OldOutputs, OfTheRunsUserAreReplacedByNewFilesOfTheSameMode) {
  const std::vector<std::string> args = {"prog.asm", "-s19", "hex", "bin", "cre"};
  const auto expected = reference_outputs({{"prog.asm", prog}}, {"-s19", "hex", "bin", "cre"});
  const std::pair<const char*, mode_t> olds[] = {{".lst", 0666}, {".s19", 0600}, {".hex", 0640},
                                                 {".bin", 0604}, {".sym", 0660}, {".crf", 0620}};
  scratch_dir dir;
  dir.write("prog.asm", prog);
  std::map<std::string, ino_t> old_inodes;
  for (const auto& [ext, mode] : olds) {
    const fs::path p = dir.write(std::string("prog") + ext, old_bytes);
    ASSERT_EQ(chmod(p.c_str(), mode), 0);
    old_inodes[ext] = followed_status(p).st_ino;
  }
  // A group other than the one a new file gets (root may give any).
  if (running_as_root()) {
    ASSERT_EQ(chown((dir.path() / "prog.hex").c_str(), 0, 65534), 0);
  }
  const mode_t umask_before = umask(022);  // the run's umask would make 0666 a 0644
  const run_result r = run_talpo(dir.path(), args);
  umask(umask_before);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(outputs(dir.path()), expected);
  for (const auto& [ext, mode] : olds) {
    SCOPED_TRACE(ext);
    const struct stat st = followed_status(dir.path() / (std::string("prog") + ext));
    EXPECT_NE(st.st_ino, old_inodes[ext]);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(st.st_nlink, 1u);
    if (running_as_root() && std::string(ext) == ".hex") {
      EXPECT_EQ(st.st_gid, 65534u);
    }
  }
}

// An old output that a new file would not stand in for is emptied in place,
// as it always was: another link to it (which then shows the new bytes), a
// set-id bit, an extended attribute (kept), another user's file in a
// directory that both may write (kept as theirs). Its inode stays.
TEST(OldOutputs, ThatANewFileWouldNotStandInForAreEmptiedInPlace) {
  struct in_place_case {
    const char* what;
    std::function<bool(const fs::path&)> prepare;  // false: not possible here
    bool unprivileged;
  };
  const in_place_case cases[] = {
      {"a second hard link",
       [](const fs::path& p) {
         fs::create_hard_link(p, p.parent_path() / "second.sym");
         return true;
       },
       false},
      {"a set-group-id bit", [](const fs::path& p) { return chmod(p.c_str(), 02640) == 0; }, false},
      {"an extended attribute",
       [](const fs::path& p) { return setxattr(p.c_str(), "user.talpo_test", "kept", 4, 0) == 0; }, false},
      {"another user's file",
       [](const fs::path& p) {
         // root's, in the group of the user the run runs as: only its owner keeps it
         return running_as_root() && can_run_unprivileged() && chown(p.c_str(), 0, 65534) == 0 &&
                chmod(p.c_str(), 0666) == 0 && chmod(p.parent_path().c_str(), 0777) == 0;
       },
       true},
  };
  const auto expected = reference_outputs({{"prog.asm", prog}}, {});
  for (const in_place_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    dir.write("prog.asm", prog);
    const fs::path sym = dir.write("prog.sym", old_bytes);
    if (!c.prepare(sym)) continue;  // root alone can make another user's file; a file system may lack attributes
    const struct stat before = followed_status(sym);
    const run_result r = c.unprivileged ? run_talpo_unprivileged(dir.path(), {"prog.asm"})
                                        : run_talpo(dir.path(), {"prog.asm"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read("prog.sym"), expected.at(".sym"));
    const struct stat after = followed_status(sym);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (dir.exists("second.sym")) {
      EXPECT_EQ(dir.read("second.sym"), expected.at(".sym"));
    }
    char value[8] = {};
    if (std::string(c.what) == "an extended attribute") {
      EXPECT_EQ(getxattr(sym.c_str(), "user.talpo_test", value, sizeof value), 4);
      EXPECT_STREQ(value, "kept");
    }
  }
}

// ---- Outputs that collide

// Two outputs that are one file (a hard link, a symbolic link) would each
// write over the other: refused, as an output that is a source is.
TEST(OutputFiles, TwoThatAreOneFileAreRefused) {
  struct one_file_case {
    bool symbolic;
    const char* target;
    const char* link;
    std::vector<std::string> args;
    const char* message;
  };
  const one_file_case cases[] = {
      {false, "prog.lst", "prog.sym", {"prog.asm"}, "Can't create symbol file: prog.sym is also prog.lst\n"},
      {true, "prog.hex", "prog.s19", {"prog.asm", "-s19", "hex"}, "Can't create HEX file: prog.hex is also prog.s19\n"},
      {true, "prog.s19", "prog.crf", {"prog.asm", "-s19", "cre"}, "Can't create cross reference file: prog.crf is also prog.s19\n"},
  };
  for (const one_file_case& c : cases) {
    SCOPED_TRACE(std::string(c.link) + " -> " + c.target);
    scratch_dir dir;
    dir.write("prog.asm", prog);
    const fs::path target = dir.write(c.target, old_bytes);
    if (c.symbolic)
      fs::create_symlink(c.target, dir.path() / c.link);
    else
      fs::create_hard_link(target, dir.path() / c.link);
    const run_result r = run_talpo(dir.path(), c.args);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(ends_with(r.out, c.message)) << r.out;
    EXPECT_EQ(fs::is_symlink(dir.path() / c.link), c.symbolic);
    EXPECT_EQ(fs::hard_link_count(target), c.symbolic ? 1u : 2u);
  }
}

// The console redirected into an output file: the run's own messages would
// land in it. Refused before anything is written to that output.
TEST(OutputFiles, OneThatIsAlsoTheConsoleIsRefused) {
  struct console_case {
    const char* command;
    const char* output;
    const char* message;
    bool to_stdout;  // the message lands in the output (stdout is the file)
  };
  const console_case cases[] = {
      {"\"$0\" prog.asm -s19 > prog.s19", "prog.s19", "Can't create object file: prog.s19 is the console\n", true},
      {"\"$0\" prog.asm -nol >> prog.sym", "prog.sym", "Can't create symbol file: prog.sym is the console\n", true},
      {"\"$0\" prog.asm 2> prog.lst", "prog.lst", "Can't create list file: prog.lst is the console\n", false},
  };
  for (const console_case& c : cases) {
    SCOPED_TRACE(c.command);
    scratch_dir dir;
    dir.write("prog.asm", prog);
    dir.write(c.output, "kept\n");
    const run_result r = run_program(dir.path(), "sh", {"-c", c.command, TALPO_BINARY});
    EXPECT_EQ(r.status, 255);
    const std::string console = c.to_stdout ? dir.read(c.output) : r.out;
    EXPECT_TRUE(ends_with(console, std::string("Pass 1\n") + c.message)) << console;
    if (!c.to_stdout) {
      EXPECT_EQ(dir.read(c.output), "");
    }
    EXPECT_EQ(console.find("S1"), std::string::npos);
  }
}

// Sources of one base name in one directory, assembled from two working
// directories, have the same outputs. A neighbour holds a lock on the
// S-record file meanwhile: both runs wait for it, then take turns, and the
// outputs are those of one run, whole. With old bytes in the file, the run
// that has the lock first replaces the file by a new one, and the other,
// waiting for the old file's lock, goes on to wait for the new file's.
TEST(OutputLocks, TwoRunsThatShareOutputsTakeTurns) {
  const std::string first = repeat("\tlda $1234\n", 20000);
  const std::string second = repeat("\tnop\n", 30000);
  const auto expected_first = reference_outputs({{"p.asm", first}}, {"-s19"});
  const auto expected_second = reference_outputs({{"p.a65", second}}, {"-s19"});
  for (const std::string& old_s19 : {std::string(), old_bytes}) {
    SCOPED_TRACE(old_s19.empty() ? "an empty file" : "old bytes");
    scratch_dir src, dir_a, dir_b;
    src.write("p.asm", first);
    src.write("p.a65", second);
    const fs::path s19 = src.write("p.s19", old_s19);
    const int neighbour_fd = open(s19.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(neighbour_fd, 0);
    ASSERT_EQ(flock(neighbour_fd, LOCK_SH), 0);
    running_talpo a = start_talpo(dir_a.path(), {(src.path() / "p.asm").string(), "-s19"}, timeout(30));
    running_talpo b = start_talpo(dir_b.path(), {(src.path() / "p.a65").string(), "-s19"}, timeout(30));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(still_running(a)) << "A did not wait for the lock on p.s19";
    EXPECT_TRUE(still_running(b)) << "B did not wait for the lock on p.s19";
    close(neighbour_fd);
    const run_result ra = finish_talpo(a);
    const run_result rb = finish_talpo(b);
    EXPECT_EQ(ra.status, 0) << ra.out;
    EXPECT_EQ(rb.status, 0) << rb.out;
    const auto got = outputs(src.path(), "p");
    EXPECT_TRUE(got == expected_first || got == expected_second) << "the outputs of the two runs are mixed";
  }
}

// A run replaces an old output by a new file, locked before the old one's
// lock goes, and then waits at its cross-reference file, a FIFO nobody
// reads yet. Another run, whose S-record file is a link to that output (and
// which shares no other output with the first), opens it meanwhile: it
// waits for the new file's lock, and writes the file once the first run
// has ended.
TEST(OutputLocks, ARunWaitsForTheNewFileThatReplacedAnOutput) {
  const std::string second = repeat("\tnop\n", 3000);
  const auto expected_second = reference_outputs({{"p.a65", second}}, {"-s19"});
  scratch_dir src, other, dir_a, dir_b;
  src.write("p.asm", prog);
  src.write("p.s19", old_bytes);
  make_fifo(src.path() / "p.crf");
  other.write("p.a65", second);
  fs::create_symlink(src.path() / "p.s19", other.path() / "p.s19");
  running_talpo a = start_talpo(dir_a.path(), {(src.path() / "p.asm").string(), "-s19", "cre"}, timeout(30));
  for (auto deadline = std::chrono::steady_clock::now() + 10s; src.read("p.s19") == old_bytes;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the S-record file was never replaced";
    std::this_thread::sleep_for(1ms);
  }
  running_talpo b = start_talpo(dir_b.path(), {(other.path() / "p.a65").string(), "-s19"}, timeout(30));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(still_running(b)) << "B did not wait for the lock on the new p.s19";
  read_fifo_output(src.path() / "p.crf", a, [] {});
  const run_result ra = finish_talpo(a);
  const run_result rb = finish_talpo(b);
  EXPECT_EQ(ra.status, 0) << ra.out;
  EXPECT_EQ(rb.status, 0) << rb.out;
  EXPECT_EQ(src.read("p.s19"), expected_second.at(".s19"));
  EXPECT_TRUE(fs::is_symlink(other.path() / "p.s19"));
}

// A run waiting for a lock has shown its banner; after about a second it
// names what it waits for on the standard error stream, and an interrupt
// still ends it. The neighbour holds a shared lock, as `flock -s` does.
TEST(Waits, ForALockShowTheBannerThenSayWhatTheyWaitFor) {
  struct wait_case {
    const char* locked;
    const char* console;  // after the banner
    const char* message;
  };
  const wait_case cases[] = {
      {".", "", "talpo: waiting for another run in this directory to end\n"},
      {"prog.asm", "", "talpo: waiting for another process to release its lock on prog.asm\n"},
      {"prog.lst", "Pass 1\n", "talpo: waiting for another process to release its lock on prog.lst\n"},
  };
  for (const wait_case& c : cases) {
    SCOPED_TRACE(c.locked);
    scratch_dir dir;
    dir.write("prog.asm", prog);
    dir.write("prog.lst", "an older listing\n");
    const int neighbour_fd = open((dir.path() / c.locked).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(neighbour_fd, 0);
    ASSERT_EQ(flock(neighbour_fd, LOCK_SH), 0);
    const auto started = std::chrono::steady_clock::now();
    running_talpo run = start_talpo(dir.path(), {"prog.asm"}, timeout(20));
    while (read_file(run.err_name).empty() && std::chrono::steady_clock::now() < started + 10s)
      std::this_thread::sleep_for(5ms);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms);
    EXPECT_EQ(read_file(run.out_name), banner + c.console);
    kill(run.pid, SIGINT);
    const run_result r = finish_talpo(run);
    close(neighbour_fd);
    EXPECT_EQ(r.term_signal, SIGINT);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(dir.read("prog.lst"), "an older listing\n") << "a waiting run has not touched its outputs";
  }
}

// ---- Sources named like a temporary file

TEST(SourceNamedLikeATempFile, IsRefusedBeforeAnythingIsEmptied) {
  struct name_case {
    const char* file;    // a file created with `prog` in it ("" for none)
    const char* link;    // a symbolic link to it ("" for none)
    std::vector<std::string> args;
    const char* message;
  };
  const name_case cases[] = {
      {"tztztz00.Fwd", "", {"tztztz00.Fwd"}, "as: can't assemble tztztz00.Fwd: it is the temporary file tztztz00.Fwd\n"},
      {"tztztztz.aux", "", {"./tztztztz.aux"}, "as: can't assemble ./tztztztz.aux: it is the temporary file tztztztz.aux\n"},
      {"tztztztz.aux", "", {"prog.asm", "tztztztz.aux"}, "as: can't assemble tztztztz.aux: it is the temporary file tztztztz.aux\n"},
      {"tztztz00.Fwd", "link.asm", {"link.asm"}, "as: can't assemble link.asm: it is the temporary file tztztz00.Fwd\n"},
      {"", "", {"tztztz00.Fwd"}, "as: can't assemble tztztz00.Fwd: it is the temporary file tztztz00.Fwd\n"},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.args.back());
    scratch_dir dir;
    dir.write("prog.asm", prog);
    if (*c.file) dir.write(c.file, prog);
    if (*c.link) fs::create_symlink(c.file, dir.path() / c.link);
    const run_result r = run_talpo(dir.path(), c.args);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(ends_with(r.out, c.message)) << r.out;
    if (*c.file) {
      EXPECT_EQ(dir.read(c.file), prog);
    }
    for (const char* temp : {"tztztz00.Fwd", "tztztztz.aux"}) {
      if (temp != std::string(c.file)) {
        EXPECT_FALSE(dir.exists(temp)) << temp;
      }
    }
    EXPECT_TRUE(outputs(dir.path()).empty());
  }
  SCOPED_TRACE("the same name in another directory is an ordinary source");
  scratch_dir dir;
  dir.write("sub/tztztz00.Fwd", prog);
  const run_result r = run_talpo(dir.path(), {"sub/tztztz00.Fwd"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.read("sub/tztztz00.Fwd"), prog);
  EXPECT_TRUE(dir.exists("sub/tztztz00.lst"));
}

// ---- Sources read once

TEST(SourcesReadOnce, PipeThroughDevStdin) {
  const auto expected = reference_outputs({{"head.asm", "\tnop\n"}, {"body.asm", prog}}, {"-s19"});
  scratch_dir dir;
  dir.write("head.asm", "\tnop\n");
  dir.write("body.asm", prog);
  const run_result r = run_program(
      dir.path(), "sh", {"-c", "cat body.asm | exec \"$0\" head.asm /dev/stdin -s19", TALPO_BINARY});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(outputs(dir.path(), "head"), expected);
  EXPECT_NE(expected.at(".s19").find("AD0D00"), std::string::npos) << "the piped code is in the S-records";
}

TEST(SourcesReadOnce, FifoAsTheFirstSource) {
  const auto expected = reference_outputs({{"prog.asm", prog}}, {"-s19", "hex"});
  scratch_dir dir;
  make_fifo(dir.path() / "prog.asm");
  running_talpo run = start_talpo(dir.path(), {"prog.asm", "-s19", "hex"}, timeout(20));
  feed_fifo(dir.path() / "prog.asm", prog);
  const run_result r = finish_talpo(run);
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(outputs(dir.path()), expected);
  EXPECT_TRUE(names_fifo(dir.path() / "prog.asm"));
}

// The hex output is a FIFO: talpo waits on it between the passes, which is
// when the test rewrites the source.
TEST(SourcesReadOnce, SourceRewrittenBetweenThePasses) {
  const auto expected = reference_outputs({{"prog.asm", prog}}, {"-s19", "hex"});
  scratch_dir dir;
  dir.write("prog.asm", prog);
  const fs::path hex = dir.path() / "prog.hex";
  make_fifo(hex);
  running_talpo run = start_talpo(dir.path(), {"prog.asm", "-s19", "hex"}, timeout(20));
  const std::string hex_text = read_fifo_output(hex, run, [&] {
    write_file(dir.path() / "prog.asm", other_prog);  // in place: the same file, new bytes
  });
  expect_outputs_with_fifo_hex(finish_talpo(run), hex_text, dir.path(), expected);
}

// A source large enough to be mapped, not read, under a read lease: the
// rewrite (in place, emptied first) waits until the run has copied the
// mapped bytes, and pass 2 assembles those. As the first source (read
// through its locked descriptor otherwise), as a later one, and as one
// long enough for the pages pass 1 has left behind to have been given back
// (the copy reads them from the file again).
TEST(SourcesReadOnce, MappedSourceRewrittenBetweenThePasses) {
  const std::string big = repeat("\tlda $1234\n", 3) + prog + repeat("\tsta $0300,x\n", 20000);
  const std::string huge = prog + repeat("; a line of comment, many of them, to make the source long\n", 60000) + "\tnop\n";
  ASSERT_GT(big.size(), 200000u);
  ASSERT_GT(huge.size(), 3000000u);
  for (const int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind == 0 ? "the first source" : kind == 1 ? "the second source" : "a long first source");
    const std::vector<std::pair<std::string, std::string>> sources =
        kind == 0   ? std::vector<std::pair<std::string, std::string>>{{"prog.asm", big}}
        : kind == 1 ? std::vector<std::pair<std::string, std::string>>{{"prog.asm", "\tnop\n"}, {"big.asm", big}}
                    : std::vector<std::pair<std::string, std::string>>{{"prog.asm", huge}};
    const auto expected = reference_outputs(sources, {"-s19", "hex"});
    scratch_dir dir;
    std::vector<std::string> args;
    for (const auto& [name, content] : sources) {
      dir.write(name, content);
      args.push_back(name);
    }
    args.insert(args.end(), {"-s19", "hex"});
    const fs::path rewritten = dir.path() / sources.back().first;
    make_fifo(dir.path() / "prog.hex");
    running_talpo run = start_talpo(dir.path(), args, timeout(20));
    const std::string hex_text = read_fifo_output(dir.path() / "prog.hex", run, [&] {
      write_file(rewritten, other_prog);  // in place: the same file, emptied, new bytes
    });
    expect_outputs_with_fifo_hex(finish_talpo(run), hex_text, dir.path(), expected);
    EXPECT_EQ(read_file(rewritten), other_prog);
  }
}

// True once the process `pid` is stopped (its state in /proc is "T").
bool is_stopped(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t after_name = stat.rfind(')');
  return after_name != std::string::npos && stat.compare(after_name, 3, ") T") == 0;
}

// A run stopped from the terminal (Ctrl-Z) cannot answer a lease break: it
// copies its mapped source before it stops, so a rewrite meanwhile does not
// wait (the lease is gone) and pass 2 still assembles the bytes of pass 1.
TEST(SourcesReadOnce, MappedSourceRewrittenWhileTheRunIsStopped) {
  const std::string big = prog + repeat("\tsta $0300,x\n", 20000);
  const auto expected = reference_outputs({{"prog.asm", big}}, {"-s19", "hex"});
  scratch_dir dir;
  const fs::path source = dir.write("prog.asm", big);
  make_fifo(dir.path() / "prog.hex");
  run_options in_own_group = timeout(20);
  in_own_group.own_process_group = true;
  running_talpo run = start_talpo(dir.path(), {"prog.asm", "-s19", "hex"}, in_own_group);
  std::this_thread::sleep_for(300ms);  // pass 1 is over; the run waits at its hex file
  ASSERT_TRUE(still_running(run));
  kill(run.pid, SIGTSTP);
  for (auto deadline = std::chrono::steady_clock::now() + 10s; !is_stopped(run.pid);) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run did not stop";
    std::this_thread::sleep_for(1ms);
  }
  // Would fail with EWOULDBLOCK while a lease is held.
  const int writer = open(source.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(writer, 0) << std::strerror(errno);
  if (writer >= 0) {
    EXPECT_EQ(write(writer, other_prog.data(), other_prog.size()), static_cast<ssize_t>(other_prog.size()));
    close(writer);
  }
  kill(run.pid, SIGCONT);
  const std::string hex_text = read_fifo_output(dir.path() / "prog.hex", run, [] {});
  const run_result r = finish_talpo(run);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(hex_text, expected.at(".hex"));
  EXPECT_EQ(dir.read("prog.s19"), expected.at(".s19"));
}

// A large source that another process holds open for writing cannot be
// leased: it is read, with the same outputs, and the writer is not kept
// waiting.
TEST(SourcesReadOnce, LargeSourceOpenForWritingIsRead) {
  const std::string big = prog + repeat("\tsta $0300,x\n", 20000);
  const auto expected = reference_outputs({{"prog.asm", big}}, {"-s19"});
  scratch_dir dir;
  const fs::path source = dir.write("prog.asm", big);
  const int writer = open(source.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const run_result r = run_talpo(dir.path(), {"prog.asm", "-s19"});
  close(writer);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(outputs(dir.path()), expected);
}

// ---- The process

TEST(StandardDescriptors, ClosedOnesNeverBecomeAFileOfTheRun) {
  // Many (empty) sources: more "Pass 1" text than the console buffer holds,
  // so it is written out while the temporary files are open.
  std::vector<std::pair<std::string, std::string>> sources = {{"prog.asm", prog}};
  std::vector<std::string> args = {"prog.asm"};
  for (int i = 0; i < 2000; ++i) {
    sources.emplace_back("e.asm", "");
    args.push_back("e.asm");
  }
  args.push_back("-s19");
  const auto expected = reference_outputs(sources, {"-s19"});
  const std::vector<std::vector<int>> closed = {{1}, {0, 1}, {0, 1, 2}, {2}, {0}};
  for (const std::vector<int>& fds : closed) {
    SCOPED_TRACE("closed: " + testing::PrintToString(fds));
    scratch_dir dir;
    dir.write("prog.asm", prog);
    dir.write("e.asm", "");
    const run_result r = run_talpo_with(dir.path(), args, closing(fds));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(outputs(dir.path()), expected);
    EXPECT_EQ(dir.read("tztztz00.Fwd"), std::string("\x01\x00\x01\x00", 4));
    EXPECT_EQ(dir.read("tztztztz.aux"), "");
  }
}

TEST(Console, ABrokenPipeLeavesCompleteOutputs) {
  // Enough console text ("Pass 1" and "Pass 2" per file) to fill any pipe.
  constexpr int files = 20000;
  scratch_dir dir;
  dir.write("n.asm", "\tnop\n");
  std::string args;
  for (int i = 0; i < files; ++i) args += " n.asm";
  const run_result r = run_program(
      dir.path(), "sh", {"-c", "(\"$0\"" + args + " -s19; echo $? > status) | head -c 1", TALPO_BINARY});
  EXPECT_EQ(r.out, "\n");
  EXPECT_EQ(dir.read("status"), "0\n");
  const std::string s19 = dir.read("n.s19");
  EXPECT_TRUE(ends_with(s19, "S1044E1FEAA4\nS9030000FC\n")) << s19.substr(0, 40);
  EXPECT_EQ(std::count(s19.begin(), s19.end(), '\n'), files + 1);
}

TEST(Signals, InterruptInPass2RemovesOnlyTheOutputsOfTheRun) {
  const std::string big = repeat("\tlda $1234\n", 1000000);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    scratch_dir dir;
    dir.write("prog.asm", big);
    dir.write("prog.crf", "an older cross-reference file\n");  // not written by this run
    dir.write("keep.bin", "");
    fs::create_symlink("keep.bin", dir.path() / "prog.bin");
    running_talpo run = start_talpo(dir.path(), {"prog.asm", "-s19", "hex", "bin"});
    wait_for_file(dir.path() / "prog.sym");  // the last output created: pass 2 has begun
    std::this_thread::sleep_for(20ms);
    kill(run.pid, sig);
    const run_result r = finish_talpo(run);
    EXPECT_EQ(r.term_signal, sig);
    for (const char* gone : {"prog.s19", "prog.hex", "prog.lst", "prog.sym"}) EXPECT_FALSE(dir.exists(gone)) << gone;
    EXPECT_EQ(dir.read("prog.crf"), "an older cross-reference file\n");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "prog.bin")) << "a link is the user's: it stays";
    EXPECT_TRUE(dir.exists("tztztz00.Fwd"));
    EXPECT_EQ(dir.read("prog.asm"), big);
  }
}

TEST(Signals, InterruptInPass2RemovesOldOutputsTheRunWasReplacing) {
  scratch_dir dir;
  dir.write("prog.asm", repeat("\tlda $1234\n", 1000000));
  for (const char* ext : {".s19", ".hex", ".lst"}) dir.write(std::string("prog") + ext, old_bytes);
  running_talpo run = start_talpo(dir.path(), {"prog.asm", "-s19", "hex"});
  wait_for_file(dir.path() / "prog.sym");  // the last output created: pass 2 has begun
  std::this_thread::sleep_for(20ms);
  kill(run.pid, SIGTERM);
  const run_result r = finish_talpo(run);
  EXPECT_EQ(r.term_signal, SIGTERM);
  for (const char* gone : {"prog.s19", "prog.hex", "prog.lst", "prog.sym"}) EXPECT_FALSE(dir.exists(gone)) << gone;
}

// Every signal that would end the process removes the outputs first, also
// while the run waits in an open that blocks: the cross-reference file is a
// FIFO that nobody reads, and no signal is blocked while it is opened.
TEST(Signals, EveryOneThatWouldEndTheRunRemovesItsOutputsEvenInABlockedOpen) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2}) {
    SCOPED_TRACE(strsignal(sig));
    scratch_dir dir;
    dir.write("prog.asm", prog);
    dir.write("prog.hex", old_bytes);  // replaced by this run: removed too
    make_fifo(dir.path() / "prog.crf");
    running_talpo run = start_talpo(dir.path(), {"prog.asm", "-s19", "hex", "cre"}, timeout(10));
    wait_for_file(dir.path() / "prog.sym");  // the output before the FIFO
    std::this_thread::sleep_for(100ms);
    kill(run.pid, sig);
    const run_result r = finish_talpo(run);
    EXPECT_EQ(r.term_signal, sig);
    for (const char* gone : {"prog.s19", "prog.hex", "prog.lst", "prog.sym"}) EXPECT_FALSE(dir.exists(gone)) << gone;
    EXPECT_TRUE(names_fifo(dir.path() / "prog.crf"));
  }
}

TEST(Signals, IgnoredOnesStayIgnored) {
  for (int sig : {SIGHUP, SIGUSR1}) {
    SCOPED_TRACE(strsignal(sig));
    scratch_dir dir;
    dir.write("prog.asm", repeat("\tlda $1234\n", 300000));
    running_talpo run = start_talpo(dir.path(), {"prog.asm", "-s19"}, ignoring(sig));
    wait_for_file(dir.path() / "prog.sym");
    kill(run.pid, sig);
    const run_result r = finish_talpo(run);
    EXPECT_EQ(r.term_signal, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(ends_with(dir.read("prog.s19"), "S9030000FC\n"));
  }
}

// `ulimit -f`: a write past the limit fails like any other failed write
// (SIGXFSZ would end the process without a word), for an output and for
// either temporary file.
TEST(FileSizeLimit, AWritePastItIsReportedAsAFailedWrite) {
  struct limit_case {
    std::string program;
    std::vector<std::string> args;
    const char* message;
  };
  const limit_case cases[] = {
      {repeat("\tlda $1234\n", 5000), {"prog.asm"}, "Can't write prog.lst: File too large\n"},
      {repeat("\tjmp later\n", 20000) + "later\trts\n", {"prog.asm", "-nol"},
       "Can't write temp file tztztz00.Fwd: File too large\n"},
      {"m\tMACRO\n" + repeat("\tnop\t; a line of a long macro body\n", 3000) + "\tENDM\n", {"prog.asm", "-nol"},
       "Can't write temp file tztztztz.aux: File too large\n"},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.message);
    scratch_dir dir;
    dir.write("prog.asm", c.program);
    run_options o = timeout(20);
    o.limits.file_size = 65536;
    o.limits.sigxfsz_default = true;
    const run_result r = run_talpo_with(dir.path(), c.args, o);
    EXPECT_EQ(r.term_signal, 0);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(ends_with(r.out, c.message)) << r.out;
  }
}

TEST(Signals, InterruptInPass1LeavesOlderOutputs) {
  scratch_dir dir;
  make_fifo(dir.path() / "prog.asm");  // no writer: pass 1 waits
  dir.write("prog.lst", "an older listing\n");
  running_talpo run = start_talpo(dir.path(), {"prog.asm"});
  std::this_thread::sleep_for(100ms);
  kill(run.pid, SIGTERM);
  const run_result r = finish_talpo(run);
  EXPECT_EQ(r.term_signal, SIGTERM);
  EXPECT_EQ(dir.read("prog.lst"), "an older listing\n");
}

// Starts run A on `source` and a FIFO of dir_a, which keeps A in pass 1
// holding the lock on `source`, then run B on `source` from dir_b, and
// checks that B waits. Feed dir_a's "more.asm" to let A finish.
void start_waiting_pair(const fs::path& source, scratch_dir& dir_a, scratch_dir& dir_b, running_talpo& a,
                        running_talpo& b) {
  make_fifo(dir_a.path() / "more.asm");
  a = start_talpo(dir_a.path(), {source.string(), "more.asm", "-c"}, timeout(20));
  for (auto deadline = std::chrono::steady_clock::now() + 10s; !dir_a.exists("tztztz00.Fwd");) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(1ms);
  }
  b = start_talpo(dir_b.path(), {source.string()}, timeout(20));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(still_running(b)) << "B did not wait for A";
}

// Run A holds the lock on the shared source while its second source (a FIFO)
// keeps it in pass 1; run B, from another directory, must wait for it.
TEST(SourceLock, RunsFromTwoDirectoriesOnOneSourceWaitForEachOther) {
  const auto expected_b = reference_outputs({{"prog.asm", prog}}, {});
  scratch_dir shared, dir_a, dir_b;
  const fs::path source = shared.write("prog.asm", prog);
  running_talpo a, b;
  start_waiting_pair(source, dir_a, dir_b, a, b);
  if (testing::Test::HasFatalFailure()) return;
  EXPECT_FALSE(dir_b.exists("tztztz00.Fwd"));
  EXPECT_FALSE(shared.exists("prog.lst"));
  feed_fifo(dir_a.path() / "more.asm", "\tnop\n");
  const run_result ra = finish_talpo(a);
  const run_result rb = finish_talpo(b);
  EXPECT_EQ(ra.status, 0) << ra.out;
  EXPECT_EQ(rb.status, 0) << rb.out;
  EXPECT_EQ(outputs(shared.path()), expected_b) << "B ran after A, alone";
}

// An editor saves by renaming a new file over the old one: run B, waiting
// for A's lock on the old file, must then assemble the new one.
TEST(SourceLock, ASourceReplacedWhileARunWaitsIsReadAsItIsThen) {
  const auto expected_b = reference_outputs({{"prog.asm", other_prog}}, {});
  scratch_dir shared, dir_a, dir_b;
  const fs::path source = shared.write("prog.asm", prog);
  running_talpo a, b;
  start_waiting_pair(source, dir_a, dir_b, a, b);
  if (testing::Test::HasFatalFailure()) return;
  const fs::path saved = shared.write("prog.new", other_prog);
  fs::rename(saved, source);
  feed_fifo(dir_a.path() / "more.asm", "\tnop\n");
  const run_result ra = finish_talpo(a);
  const run_result rb = finish_talpo(b);
  EXPECT_EQ(ra.status, 0) << ra.out;
  EXPECT_EQ(rb.status, 0) << rb.out;
  EXPECT_EQ(outputs(shared.path()), expected_b) << "B assembled the file renamed into place";
}

// Run A in X assembles Y/tztztz00.Fwd, run B in Y assembles X/tztztz00.Fwd:
// each source is the other run's temporary file. Were a run's lock in its
// temporary file, each would hold what the other waits for. The lock is on
// the directory: B, started while A waits in pass 1 (its second source is
// a FIFO), does not wait for A.
TEST(SourceLock, ASourceThatIsAnotherRunsTempFileMakesNoRunWait) {
  scratch_dir x, y;
  const fs::path a_source = y.write("tztztz00.Fwd", prog);
  make_fifo(x.path() / "more.asm");
  running_talpo a = start_talpo(x.path(), {a_source.string(), "more.asm"}, timeout(30));
  for (auto deadline = std::chrono::steady_clock::now() + 10s; !x.exists("tztztz00.Fwd");) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(1ms);
  }
  running_talpo b = start_talpo(y.path(), {(x.path() / "tztztz00.Fwd").string()}, timeout(30));
  for (auto deadline = std::chrono::steady_clock::now() + 10s; still_running(b);) {
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(still_running(b)) << "B waited for A";
  EXPECT_TRUE(still_running(a));
  feed_fifo(x.path() / "more.asm", "\tnop\n");
  const run_result ra = finish_talpo(a);
  const run_result rb = finish_talpo(b);
  EXPECT_EQ(ra.term_signal, 0);
  EXPECT_EQ(ra.status, 0) << ra.out;
  EXPECT_EQ(rb.term_signal, 0);
}

TEST(SourceFiles, AtMost65535InOneRun) {
  scratch_dir dir;
  dir.write("e.asm", "");
  std::vector<std::string> args(65535, "e.asm");
  run_result r = run_talpo(dir.path(), args);
  EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() - 200);
  args.push_back("e.asm");
  fs::remove(dir.path() / "tztztz00.Fwd");
  fs::remove(dir.path() / "e.lst");
  r = run_talpo(dir.path(), args);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ends_with(r.out, "as: too many source files (65536); at most 65535 can be assembled together\n"))
      << r.out;
  EXPECT_FALSE(dir.exists("tztztz00.Fwd"));
  EXPECT_FALSE(dir.exists("e.lst"));
}

// 2^31 lines cannot be read in a test: the count starts just below the limit.
class LineCounter : public with_fwd_file {
 protected:
  void TearDown() override {
    EXPECT_TRUE(talpo::close_fnfile());
    with_fwd_file::TearDown();
  }
};

TEST_F(LineCounter, StopsBeforeTwoStatementsCouldShareANumber) {
  talpo::line_number = INT32_MAX - 1;
  int status = 0;
  const std::string out = stdout_of([&] {
    try {
      talpo::assemble_file("\tnop\n\tnop\n\tnop\n");
    } catch (const talpo::fatal_stop& stop) {
      status = stop.status;
    }
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(out, "Pass 1\nToo many lines: a pass reads at most 2147483647\n");
  EXPECT_EQ(talpo::line_number, INT32_MAX);
}

#if defined(__SANITIZE_ADDRESS__)
#define TALPO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALPO_UNDER_ASAN 1
#endif
#endif

// Every limit from just above what the C library needs to start (about
// 1.65 MB; below it the library itself ends the process) to "the run succeeds"
// must end in a documented way; status 127 comes from the loader or the
// library's start-up, before talpo runs.
TEST(OutOfMemory, ATinyAddressSpaceEndsWithStatus255NeverAnAbort) {
#ifdef TALPO_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs far more address space than the limits tried here";
#else
  scratch_dir dir;
  std::string many_symbols;
  for (int i = 0; i < 20000; ++i) many_symbols += "name_" + std::to_string(i) + "\tnop\n";
  dir.write("prog.asm", many_symbols);
  int out_of_memory = 0, successes_in_a_row = 0;
  for (unsigned long kib = 2048; successes_in_a_row < 3 && kib <= 65536; kib += 64) {
    SCOPED_TRACE("RLIMIT_AS " + std::to_string(kib) + " KiB");
    const run_result r = run_talpo_with(dir.path(), {"prog.asm", "-cre"}, address_space(kib));
    ASSERT_EQ(r.term_signal, 0) << r.out << r.err;
    successes_in_a_row = r.status == 0 ? successes_in_a_row + 1 : 0;
    if (r.status == 127 && r.out.find("Cross-assembler") == std::string::npos) continue;
    if (r.status == 255) {
      EXPECT_TRUE(ends_with(r.out, "Out of memory\n")) << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
      ++out_of_memory;
    } else {
      EXPECT_LE(r.status, 254);  // "Symbol table full" errors, or success
    }
  }
  EXPECT_GT(out_of_memory, 0);
  EXPECT_EQ(successes_in_a_row, 3);
#endif
}

// ---- Input that costs too much

// The symbol hash as it would be without its key (the key is 0): a
// neighbour who knows the code can compute it, and so choose names that all
// share one value.
uint64_t unkeyed_mix(uint64_t h) {
  h ^= h >> 32;
  h *= 0x9E3779B97F4A7C15u;
  return h ^ (h >> 32);
}

uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The unkeyed hash of a name of 34 bytes: four blocks of 8, then the byte
// before the last (as three copies), then the last byte added.
uint32_t unkeyed_hash_34(const std::string& name) {
  uint64_t h = 33;
  for (size_t at = 0; at < 32; at += 8) h = unkeyed_mix(h ^ load8(name.data() + at));
  const uint64_t b = static_cast<unsigned char>(name[32]);
  h = unkeyed_mix(h ^ (b | b << 8 | b << 16));
  return static_cast<uint32_t>(h) + static_cast<unsigned char>(name[33]);
}

// `count` labels of 34 bytes with one unkeyed hash: the first block differs,
// the second is chosen so that the state after it is the same for all (the
// mixing is reversible, so the state can be cancelled eight bytes at a
// time), the rest is shared. Bytes that would end the word or the file are
// avoided.
std::vector<std::string> colliding_labels(size_t count) {
  constexpr uint64_t shared_state = 0x4141414141414141u;
  const auto usable = [](uint64_t w) {
    for (int i = 0; i < 8; ++i) {
      const unsigned char c = static_cast<unsigned char>(w >> (8 * i));
      if (c == 0 || c == 0xFF || c == 0x1A || c == ' ' || (c >= 0x09 && c <= 0x0D)) return false;
    }
    return true;
  };
  std::vector<std::string> names;
  for (unsigned i = 0; names.size() < count; ++i) {
    char first[9];
    std::snprintf(first, sizeof first, "L%07u", i);
    const uint64_t second = unkeyed_mix(33 ^ load8(first)) ^ shared_state;
    if (!usable(second)) continue;
    std::string name(first, 8);
    name.append(reinterpret_cast<const char*>(&second), 8);
    name += "_shared_tail_of_it";
    names.push_back(name);
  }
  return names;
}

// 40,000 labels crafted to share one unkeyed hash value would each probe
// the whole chain of those before them (800 million probes, seconds); with
// the key of the run they cost what any names cost (with a key but one
// multiplication per block, 2 probes a name). The count is the table's
// own, so the test measures no time.
TEST(SymbolTable, NamesCraftedToShareAHashCostNoMoreThanAnyOthers) {
  constexpr size_t count = 40000;
  const std::vector<std::string> names = colliding_labels(count);
  const uint32_t shared = unkeyed_hash_34(names.front());
  std::string program;
  for (const std::string& name : names) {
    ASSERT_EQ(name.size(), 34u);
    ASSERT_EQ(unkeyed_hash_34(name), shared) << "the names are not crafted right";
    program += name + "\tnop\n";
  }
  scratch_dir dir;
  dir.write("prog.asm", program);
  const run_result r = run_in_process(dir.path(), {"prog.asm", "-nol"});
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 300);
  const std::string sym = dir.read("prog.sym");
  EXPECT_EQ(std::count(sym.begin(), sym.end(), '\n'), static_cast<long>(count));
  // Ordinary names of this number take about 1.2 probes each.
  EXPECT_LT(talpo::symtab_probe_count(), 3 * count / 2);
}

// Lowers the most bytes a source may hold for the tests of one scope.
class source_size_limit {
 public:
  explicit source_size_limit(size_t bytes) : saved_(talpo::set_source_size_limit(bytes)) {}
  ~source_size_limit() { talpo::set_source_size_limit(saved_); }
  source_size_limit(const source_size_limit&) = delete;
  source_size_limit& operator=(const source_size_limit&) = delete;

 private:
  size_t saved_;
};

// A source that never ends (/dev/zero) or is longer than the limit stops the
// run before it fills the memory; one of exactly the limit is assembled.
TEST(SourceFiles, OneLongerThanTheLimitStopsTheRun) {
  constexpr size_t limit = 1 << 20;
  const std::string just_fits = "\tnop\n" + std::string(limit - 6, ';') + "\n";
  struct long_case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const long_case cases[] = {
      {{"prog.asm", "/dev/zero"}, 255, "Source too long: /dev/zero holds more than 1048576 bytes\n"},
      {{"prog.asm", "long.asm"}, 255, "Source too long: long.asm holds more than 1048576 bytes\n"},
      {{"prog.asm", "fits.asm"}, 0, "Pass 2\nPass 2\n"},
  };
  const source_size_limit lowered(limit);
  for (const long_case& c : cases) {
    SCOPED_TRACE(c.args.back());
    scratch_dir dir;
    dir.write("prog.asm", prog);
    dir.write("long.asm", just_fits + " ");
    dir.write("fits.asm", just_fits);
    const run_result r = run_in_process(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(ends_with(r.out, c.message)) << r.out;
    EXPECT_EQ(dir.exists("prog.lst"), c.status == 0);
  }
}

// Empty sources keep no buffer: 30,000 of them once took 64 KB each, 1.9 GB.
TEST(SourceFiles, EmptyOnesCostNoMemory) {
#ifdef TALPO_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs far more address space than the limit tried here";
#else
  scratch_dir dir;
  dir.write("prog.asm", prog);
  dir.write("e.asm", "");
  std::vector<std::string> args = {"prog.asm"};
  args.insert(args.end(), 30000, "e.asm");
  args.push_back("-nol");
  const run_result r = run_talpo_with(dir.path(), args, address_space(256 * 1024));
  EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0);
  EXPECT_TRUE(dir.exists("prog.sym"));
#endif
}

// ---- Fuzzing finds

// The outcome tests/fuzz/regressions/README documents for each input the
// fuzzer found: its exit status and a line its console output holds.
struct documented_outcome {
  const char* input;
  int status;
  const char* console_line;
};
const documented_outcome regression_outcomes[] = {
    {"recursive_quoted_argument", 255, "function nesting too deep"},
    {"nested_expansions_many_lines", 255, "function nesting too deep"},
};

// Every input the fuzzer has found (tests/fuzz/regressions/) and every corpus
// file, run as the fuzzer runs them (split into two source files at the
// first "\x01\x01\x01", a cross-reference file for an input of odd size): no
// crash, an exit status of 0 to 255, a memory map that gives the size of the
// binary image, and for a find the outcome its README documents, which each
// find must have. The address space is capped so that an input whose memory
// runs away ends quickly with "Out of memory"; the sanitizers cannot run under
// that cap, so there the inputs named runaway_* (a fault still open) are left
// out.
TEST(FuzzFinds, EveryOneEndsWithADocumentedStatus) {
  const fs::path root = fs::path(TALPO_TEST_DATA) / "fuzz";
  int cases = 0;
  for (const char* sub : {"regressions", "corpus"}) {
    if (!fs::is_directory(root / sub)) continue;
    const bool find = std::string(sub) == "regressions";
    for (const auto& e : fs::directory_iterator(root / sub)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || name == "README") continue;
#ifdef TALPO_UNDER_ASAN
      if (name.rfind("runaway_", 0) == 0) continue;
#endif
      SCOPED_TRACE(e.path().string());
      const std::string input = read_file(e.path());
      const size_t split = input.find("\x01\x01\x01");
      scratch_dir dir;
      dir.write("fuzz.asm", input.substr(0, split));
      std::vector<std::string> args = {"fuzz.asm", "-c", "s19", "hex", "bin", "map"};
      if (input.size() % 2 == 1) args.push_back("cre");
      if (split != std::string::npos) {
        dir.write("more.asm", input.substr(split + 3));
        args.insert(args.begin() + 1, "more.asm");
      }
      run_options opts = timeout(20);
#ifndef TALPO_UNDER_ASAN
      opts.address_space_kib = 512 * 1024;
#endif
      const run_result r = run_talpo_with(dir.path(), args, opts);
      EXPECT_EQ(r.term_signal, 0);
      EXPECT_GE(r.status, 0);
      EXPECT_TRUE(r.err.empty() || r.err.find("Syntax error") != std::string::npos) << r.err;
      if (r.status != 255 && dir.exists("fuzz.map")) {
        const std::string title = "Memory map of fuzz.bin: " + std::to_string(dir.read("fuzz.bin").size()) + " byte";
        EXPECT_EQ(dir.read("fuzz.map").rfind(title, 0), 0u);
      }
      if (find && name.rfind("runaway_", 0) != 0) {
        const documented_outcome* doc = nullptr;
        for (const documented_outcome& d : regression_outcomes)
          if (name == d.input) doc = &d;
        if (!doc) {
          ADD_FAILURE() << name << " has no documented outcome: add it to its README and to regression_outcomes";
        } else {
          EXPECT_EQ(r.status, doc->status);
          EXPECT_NE(r.out.find("\n" + std::string(doc->console_line) + "\n"), std::string::npos) << r.out;
        }
      }
      ++cases;
    }
  }
  EXPECT_GT(cases, 0);
}

}  // namespace
}  // namespace talpo_test
