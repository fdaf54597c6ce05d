// Runs under hostile files and conditions: planted links, sources that can be
// read only once or change during the run, closed descriptors, a broken
// console pipe, interrupting signals, concurrent runs, huge command lines and
// an exhausted heap. Each case checks the files it puts at risk byte for
// byte, the outputs and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/diag.h"
#include "base/state.h"
#include "driver/driver.h"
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

struct planted_case {
  const char* temp;     // the temporary file planted
  const char* kind;     // "symlink-victim", "symlink-source", "hardlink-victim", "fifo"
  const char* message;  // the fatal message expected
  bool fwd_created;     // whether the run got as far as creating tztztz00.Fwd
};

TEST(PlantedTempFiles, AreRefusedAndWhatTheyPointAtIsKept) {
  const char* const fwd_refused = "Can't create temp file\n";
  const char* const aux_refused = "error upon initial entry to getline()\n";
  // A link to the source makes the source one of the temporary files: refused before either is opened.
  const planted_case cases[] = {
      {"tztztz00.Fwd", "symlink-victim", fwd_refused, false},
      {"tztztz00.Fwd", "symlink-source", "as: can't assemble prog.asm: it is the temporary file tztztz00.Fwd\n", false},
      {"tztztz00.Fwd", "hardlink-victim", fwd_refused, false},
      {"tztztz00.Fwd", "fifo", fwd_refused, false},
      {"tztztztz.aux", "symlink-victim", aux_refused, true},
      {"tztztztz.aux", "symlink-source", "as: can't assemble prog.asm: it is the temporary file tztztztz.aux\n", false},
      {"tztztztz.aux", "hardlink-victim", aux_refused, true},
      {"tztztztz.aux", "fifo", aux_refused, true},
  };
  for (const planted_case& c : cases) {
    SCOPED_TRACE(std::string(c.temp) + " as " + c.kind);
    scratch_dir dir;
    dir.write("prog.asm", prog);
    dir.write("victim.txt", victim_bytes);
    const fs::path temp = dir.path() / c.temp;
    const std::string kind = c.kind;
    if (kind == "symlink-victim") fs::create_symlink("victim.txt", temp);
    if (kind == "symlink-source") fs::create_symlink("prog.asm", temp);
    if (kind == "hardlink-victim") fs::create_hard_link(dir.path() / "victim.txt", temp);
    if (kind == "fifo") make_fifo(temp);

    const run_result r = run_talpo_with(dir.path(), {"prog.asm", "-s19"}, timeout(10));
    EXPECT_EQ(r.term_signal, 0);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(ends_with(r.out, c.message)) << r.out;
    EXPECT_EQ(dir.read("victim.txt"), victim_bytes);
    EXPECT_EQ(dir.read("prog.asm"), prog);
    EXPECT_TRUE(outputs(dir.path()).empty());
    if (kind == "fifo") {
      EXPECT_TRUE(names_fifo(temp));
    }
    if (c.fwd_created) {
      // Refused at the first line of pass 1: the forward-reference file is ours and empty.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "tztztz00.Fwd")));
      EXPECT_EQ(dir.read("tztztz00.Fwd"), "");
    } else if (std::string(c.temp) != "tztztz00.Fwd") {
      EXPECT_FALSE(dir.exists("tztztz00.Fwd"));
    }
    if (std::string(c.temp) != "tztztztz.aux") {
      EXPECT_FALSE(dir.exists("tztztztz.aux"));
    }
  }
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

// The listing and the symbol file are one file: both streams write it from
// its start, and it ends as long as the longer of the two.
TEST(OldOutputs, TwoOutputsOnOneFileEndAsIfItHadBeenEmpty) {
  scratch_dir fresh, old;
  fresh.write("prog.lst", "");
  old.write("prog.lst", old_bytes);
  for (scratch_dir* dir : {&fresh, &old}) {
    dir->write("prog.asm", prog);
    fs::create_hard_link(dir->path() / "prog.lst", dir->path() / "prog.sym");
    EXPECT_EQ(run_talpo(dir->path(), {"prog.asm"}).status, 0);
  }
  EXPECT_EQ(old.read("prog.lst"), fresh.read("prog.lst"));
  EXPECT_GT(fresh.read("prog.lst").size(), 0u);
}

// The symbol file is also the console, appended to by the shell: the
// console's text lands at the end of the file as it grows, in both passes,
// and the few bytes of the symbol table are written over its start.
TEST(OldOutputs, OneThatIsAlsoTheConsoleEndsAsIfItHadBeenEmpty) {
  const std::string noisy = "here\tnop\n" + repeat("\tfcb $1234\n", 3000);  // "Value truncated" on every line
  scratch_dir fresh, old;
  fresh.write("prog.sym", "");
  old.write("prog.sym", old_bytes);
  for (scratch_dir* dir : {&fresh, &old}) {
    dir->write("prog.asm", noisy);
    const run_result r = run_program(dir->path(), "sh", {"-c", "\"$0\" prog.asm -nol >> prog.sym", TALPO_BINARY});
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_EQ(old.read("prog.sym"), fresh.read("prog.sym"));
  EXPECT_GT(fresh.read("prog.sym").size(), noisy.size());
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
  auto opened = std::async(std::launch::async, [&] { return open(hex.c_str(), O_RDONLY); });
  if (opened.wait_for(20s) != std::future_status::ready) {
    kill(run.pid, SIGKILL);
    close(open(hex.c_str(), O_WRONLY | O_NONBLOCK));
    FAIL() << "talpo never opened its hex output";
  }
  const int hex_fd = opened.get();
  ASSERT_GE(hex_fd, 0);
  write_file(dir.path() / "prog.asm", other_prog);  // in place: the same file, new bytes
  std::string hex_text;
  char chunk[4096];
  for (ssize_t n; (n = read(hex_fd, chunk, sizeof chunk)) > 0;) hex_text.append(chunk, static_cast<size_t>(n));
  close(hex_fd);
  const run_result r = finish_talpo(run);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(hex_text, expected.at(".hex"));
  std::map<std::string, std::string> want = expected;
  want.erase(".hex");  // the FIFO, read above
  EXPECT_EQ(outputs(dir.path()), want);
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

TEST(Signals, IgnoredHangupStaysIgnored) {
  scratch_dir dir;
  dir.write("prog.asm", repeat("\tlda $1234\n", 300000));
  running_talpo run = start_talpo(dir.path(), {"prog.asm", "-s19"}, ignoring(SIGHUP));
  wait_for_file(dir.path() / "prog.sym");
  kill(run.pid, SIGHUP);
  const run_result r = finish_talpo(run);
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(ends_with(dir.read("prog.s19"), "S9030000FC\n"));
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
// 1 MB; below it the library itself ends the process) to "the run succeeds"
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
};

// Every input the fuzzer has found (tests/fuzz/regressions/) and every corpus
// file, run as the fuzzer runs them (split into two source files at the
// first "\x01\x01\x01", a cross-reference file for an input of odd size): no
// crash, an exit status of 0 to 255, and for a find the outcome its README
// documents, which each find must have. The address space is capped so that
// an input whose memory runs away ends quickly with "Out of memory"; the
// sanitizers cannot run under that cap, so there the inputs named runaway_*
// (a fault still open) are left out.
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
      std::vector<std::string> args = {"fuzz.asm", "-c", "s19", "hex", "bin"};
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
