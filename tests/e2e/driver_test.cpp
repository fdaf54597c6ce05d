// The command line, the pass driver and the line reader, where a golden case
// cannot show the behaviour: file permissions, write errors, concurrent runs,
// very large inputs, random bytes, and repeated runs inside one process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/state.h"
#include "driver/driver.h"
#include "support/run.h"
#include "support/twins.h"

namespace talpo_test {
namespace {

// A small program with code in every output file.
const std::string demo =
    "; demo\n"
    "start\tlda #$01\n"
    "\tsta $0200\n"
    "loop\tdex\n"
    "\tbne loop\n"
    "\tjmp start\n";

// The names of the entries in `dir`.
std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Every regular file in `dir` except `skip`, by name, with its content.
std::map<std::string, std::string> files_in(const fs::path& dir, const std::string& skip) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name != skip) files[name] = read_file(e.path());
  }
  return files;
}

// `n` copies of `line`.
std::string repeat(const std::string& line, int n) {
  std::string s;
  s.reserve(line.size() * n);
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

// The last `n` characters of `s` (all of it when shorter).
std::string tail(const std::string& s, size_t n) { return s.size() < n ? s : s.substr(s.size() - n); }

// ---- Command line

TEST(CommandLine, NoSourceNamedPrintsUsageAndCreatesNoFile) {
  const std::string usage = expand_banner(read_file(fs::path(TALPO_TEST_DATA) / "golden/usage_no_arguments/stdout"));
  ASSERT_FALSE(usage.empty());
  const std::vector<std::vector<std::string>> cases = {
      {}, {"-"}, {"-l"}, {"-nol", "prog.asm"}, {"-s19", "prog.asm", "-hex"}};
  for (const auto& args : cases) {
    scratch_dir dir;
    dir.write("prog.asm", demo);
    const run_result r = run_talpo(dir.path(), args);
    const std::string shown = args.empty() ? "(none)" : args[0];
    EXPECT_EQ(r.status, 1) << "first argument " << shown;
    EXPECT_EQ(r.out, usage) << "first argument " << shown;
    EXPECT_EQ(r.err, "");
    // Not even the temporary files: nothing is created before the usage text.
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"prog.asm"}) << "first argument " << shown;
  }
}

// ---- Exit status and error counting

TEST(ExitStatus, IsTheErrorCountCappedAt254) {
  struct row {
    int errors;
    int status;
  };
  // 65536 errors would read as 0 in a 16-bit count and let pass 2 run.
  const row rows[] = {{253, 253}, {254, 254}, {255, 254}, {300, 254}, {65536, 254}};
  for (const row& c : rows) {
    scratch_dir dir;
    dir.write("prog.asm", repeat("\tfoo 1\n", c.errors));
    const run_result r = run_talpo(dir.path(), {"prog.asm", "-s19"});
    EXPECT_EQ(r.status, c.status) << c.errors << " errors";
    // Every error is reported, not only the ones the status can count.
    const std::string last = "\tfoo 1\n" + std::to_string(c.errors) + ": Unrecognized Mnemonic\n";
    EXPECT_EQ(tail(r.out, last.size()), last) << c.errors << " errors";
    EXPECT_FALSE(dir.exists("prog.lst")) << c.errors << " errors";
    EXPECT_FALSE(dir.exists("prog.s19")) << c.errors << " errors";
  }
}

TEST(Diagnostics, LineNumbersRunPast65535) {
  scratch_dir dir;
  dir.write("prog.asm", repeat(";\n", 70000) + "\tnop\n\tfoo\n");
  run_result r = run_talpo(dir.path(), {"prog.asm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner + "Pass 1\n\tfoo\n70002: Unrecognized Mnemonic\n");

  dir.write("prog.asm", repeat(";\n", 99999) + "\tnop\n");
  r = run_talpo(dir.path(), {"prog.asm"});
  EXPECT_EQ(r.status, 0);
  const std::string lst = dir.read("prog.lst");
  const std::string last = "100000 0000 EA                 \tnop\n";
  EXPECT_EQ(tail(lst, last.size()), last);
}

// ---- Files that cannot be read or written

TEST(OutputFiles, WriteErrorNamesTheFileAndGives255) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  struct row {
    const char* broken;
    std::vector<std::string> args;
  };
  const row rows[] = {
      {"prog.lst", {"prog.asm", "-s19"}},
      {"prog.s19", {"prog.asm", "-s19"}},
      {"prog.hex", {"prog.asm", "-hex"}},
      {"prog.bin", {"prog.asm", "-bin"}},
  };
  for (const row& c : rows) {
    scratch_dir dir;
    dir.write("prog.asm", demo);
    fs::create_symlink("/dev/full", dir.path() / c.broken);
    const run_result r = run_talpo(dir.path(), c.args);
    EXPECT_EQ(r.status, 255) << c.broken;
    EXPECT_EQ(r.out, banner + "Pass 1\nPass 2\nCan't write " + c.broken + ": No space left on device\n")
        << c.broken;
    // The other files are still written in full.
    EXPECT_TRUE(dir.exists("prog.sym")) << c.broken;
    if (std::string(c.broken) != "prog.lst") {
      EXPECT_EQ(dir.read("prog.lst").substr(0, 6), "00001 ") << c.broken;
    }
  }
}

// A directory at the name is never removed: the file cannot be created.
TEST(OutputFiles, TempFileThatCannotBeCreatedIsFatal) {
  scratch_dir dir;
  dir.write("prog.asm", demo);
  dir.write("tztztz00.Fwd/kept.txt", "kept\n");
  const run_result r = run_talpo(dir.path(), {"prog.asm"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, banner + "Can't create temp file\n");
  EXPECT_FALSE(dir.exists("prog.lst"));
  EXPECT_EQ(dir.read("tztztz00.Fwd/kept.txt"), "kept\n");
}

TEST(OutputFiles, ForwardReferenceFileThatCannotBeWrittenStopsBeforePass2) {
  // Created fine, then every write past 4096 bytes fails with EFBIG: 3000
  // forward references make 12000 bytes of records.
  std::string program;
  for (int i = 0; i < 3000; ++i) program += "\tjmp later\n";
  program += "later\trts\n";
  scratch_dir dir;
  dir.write("prog.asm", program);
  const run_result r = run_talpo(dir.path(), {"prog.asm", "-s19"}, run_limits{4096});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, banner + "Pass 1\nCan't write temp file tztztz00.Fwd: File too large\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(dir.exists("prog.lst"));
  EXPECT_FALSE(dir.exists("prog.s19"));
  EXPECT_FALSE(dir.exists("prog.sym"));
}

TEST(OutputFiles, ReadOnlyWorkingDirectoryIsFatal) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "root ignores permissions; install setpriv with: apt-get install util-linux";
  scratch_dir dir;
  dir.write("prog.asm", demo);
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const run_result r = run_talpo_unprivileged(dir.path(), {"prog.asm"});
  fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, banner + "Can't create temp file\n");
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"prog.asm"});
}

TEST(OutputFiles, NeverReplacesASourceFile) {
  struct row {
    std::vector<std::string> args;
    const char* source;  // the argument whose file an output would replace
    const char* message;
  };
  const row rows[] = {
      // The first source names the outputs: "prog.lst" gives prog.lst itself.
      {{"prog.lst"}, "prog.lst", "Can't create list file: prog.lst is a source file\n"},
      {{"a.asm", "a.sym"}, "a.sym", "Can't create symbol file: a.sym is a source file\n"},
      {{"a.asm", "./a.s19", "-s19"}, "./a.s19", "Can't create object file: a.s19 is a source file\n"},
  };
  for (const row& c : rows) {
    scratch_dir dir;
    for (const std::string& a : c.args)
      if (a[0] != '-') dir.write(a, "\tnop\n");
    const run_result r = run_talpo(dir.path(), c.args);
    EXPECT_EQ(r.status, 255) << c.source;
    EXPECT_EQ(tail(r.out, std::string(c.message).size()), c.message) << c.source;
    EXPECT_EQ(dir.read(c.source), "\tnop\n") << c.source;
  }
}

TEST(SourceFiles, UnreadableSourceIsAnError) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "root ignores permissions; install setpriv with: apt-get install util-linux";
  scratch_dir dir;
  dir.write("a.asm", demo);
  fs::permissions(dir.write("locked.asm", demo), fs::perms::none);
  fs::permissions(dir.path(), fs::perms::all);  // the unprivileged run writes its files here
  const run_result r = run_talpo_unprivileged(dir.path(), {"a.asm", "locked.asm", "-s19"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner + "Pass 1\nas: can't open locked.asm\n");
  EXPECT_FALSE(dir.exists("a.lst"));
  EXPECT_FALSE(dir.exists("a.s19"));
  EXPECT_FALSE(dir.exists("a.sym"));
}

TEST(SourceFiles, SourceThatOpensButCannotBeReadIsAnError) {
  // /proc/self/mem opens for reading, but reading it at offset 0 fails (EIO).
  const fs::path unreadable = "/proc/self/mem";
  if (!fs::exists(unreadable)) GTEST_SKIP() << "no /proc/self/mem on this system";
  scratch_dir dir;
  dir.write("a.asm", demo);
  const run_result r = run_talpo(dir.path(), {"a.asm", unreadable.string(), "-s19"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner + "Pass 1\nas: can't read /proc/self/mem\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(dir.exists("a.lst"));
  EXPECT_FALSE(dir.exists("a.s19"));
  EXPECT_FALSE(dir.exists("a.sym"));
}

// ---- Several runs in one directory

// A program whose size decisions depend on its own forward-reference records:
// every "lda fN&127" names a label defined later, so pass 1 takes the absolute
// form; only the record of that very line keeps pass 2 from taking the zero-page
// form of the small value. The lines with records differ from program to program,
// and so do the macro bodies and their generated labels. `base` + 200 n records.
std::string forward_program(int n, int base) {
  const int count = base + 200 * n;
  const std::string num = std::to_string(n);
  std::string s = "; program " + num + "\n";
  s += "m" + num + "\tMACRO V\n\tLOCAL here\nhere\tlda #V+" + num + "\n\tbne here\n\tENDM\n";
  for (int i = 0; i < count; ++i) {
    s += "\tlda f" + std::to_string(i) + "&127\n";
    if (i % (n + 2) == 0) s += "\tinx\n";
    if (i % 97 == n) s += "! m" + num + " " + std::to_string(i % 50) + "\n";
  }
  s += "\trts\n";
  for (int i = 0; i < count; ++i) s += "f" + std::to_string(i) + "\tnop\n";
  return s;
}

struct outcome {
  run_result result;
  std::map<std::string, std::string> files;
};

// Eight programs of forward_program(n, base), assembled at once in one
// directory, `rounds` times: each run must give the console output and the
// files of the same program assembled alone in a directory of its own.
void expect_shared_directory_gives_solo_outputs(int base, int rounds) {
  constexpr int RUNS = 8;
  const auto args_of = [](int n) {
    return std::vector<std::string>{"p" + std::to_string(n) + ".asm", "-s19", "hex", "bin"};
  };
  std::vector<std::string> programs;
  for (int n = 0; n < RUNS; ++n) programs.push_back(forward_program(n, base));
  std::vector<outcome> alone(RUNS);
  for (int n = 0; n < RUNS; ++n) {
    scratch_dir dir;
    dir.write("p" + std::to_string(n) + ".asm", programs[n]);
    alone[n].result = run_talpo(dir.path(), args_of(n));
    ASSERT_EQ(alone[n].result.status, 0) << alone[n].result.out;
    for (const char* ext : {".lst", ".s19", ".hex", ".bin", ".sym"}) {
      const std::string name = "p" + std::to_string(n) + ext;
      alone[n].files[name] = dir.read(name);
    }
  }

  for (int round = 0; round < rounds; ++round) {
    scratch_dir shared;
    for (int n = 0; n < RUNS; ++n) shared.write("p" + std::to_string(n) + ".asm", programs[n]);
    std::vector<run_result> results(RUNS);
    std::vector<std::thread> threads;
    for (int n = 0; n < RUNS; ++n)
      threads.emplace_back([&, n] { results[n] = run_talpo(shared.path(), args_of(n)); });
    for (std::thread& t : threads) t.join();

    for (int n = 0; n < RUNS; ++n) {
      EXPECT_EQ(results[n].status, 0) << "round " << round << ", program " << n;
      EXPECT_EQ(results[n].out, alone[n].result.out) << "round " << round << ", program " << n;
      for (const auto& [name, content] : alone[n].files)
        EXPECT_TRUE(shared.read(name) == content) << "round " << round << ", " << name << " differs";
    }
  }
}

TEST(ParallelRuns, OneDirectoryGivesTheOutputsOfSeparateRuns) { expect_shared_directory_gives_solo_outputs(3000, 3); }

// Tens of thousands of records in each run's forward-reference file, several
// times the file's stream buffer, so that runs that did not wait for each
// other would write and read the one file at the same time.
TEST(ParallelRuns, ForwardReferenceFilesFarLargerThanTheirBufferStayApart) {
  expect_shared_directory_gives_solo_outputs(40000, 2);
}

// ---- The line reader on inputs no editor would write

TEST(LineReader, HundredThousandCharacterLines) {
  scratch_dir dir;
  // 787 pieces of 127 characters and one of 51 with the newline, each a comment.
  dir.write("a.asm", std::string(100000, ';') + "\n\tnop\n");
  run_result r = run_talpo(dir.path(), {"a.asm"});
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
  const std::string lst = dir.read("a.lst");
  const std::string first = "00001" + std::string(25, ' ') + std::string(127, ';') + "\n";
  EXPECT_EQ(lst.substr(0, first.size()), first);
  const std::string last = "00788" + std::string(25, ' ') + std::string(51, ';') + "\n" +
                           "00789 0000 EA                 \tnop\n";
  EXPECT_EQ(tail(lst, last.size()), last);

  // Blank pieces are empty statements; the instruction at the end is assembled.
  dir.write("b.asm", "\t" + std::string(99996, ' ') + "nop\n");
  r = run_talpo(dir.path(), {"b.asm", "-s19"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("b.s19"), "S1040000EA11\nS9030000FC\n");

  // Every full piece is the same 127-character label: redefinitions galore.
  dir.write("c.asm", std::string(100000, 'x') + "\n");
  r = run_talpo(dir.path(), {"c.asm"});
  EXPECT_EQ(r.status, 254);
  EXPECT_EQ(r.err, "");
}

// Bytes a text file should never hold, and random text made of the
// assembler's own words, must end in a status, never a crash.
struct garbage {
  std::string text;
  bool reaches_pass_2;  // free of the errors that pass 1 finds
};

std::vector<garbage> garbage_files() {
  std::mt19937 gen(20240611);  // mt19937 output is the same on every platform
  const auto pick = [&](uint32_t n) { return static_cast<uint32_t>(gen() % n); };
  std::vector<garbage> files;

  for (int k = 0; k < 3; ++k) {  // any byte at all
    std::string s(20000, '\0');
    for (char& c : s) c = static_cast<char>(pick(256));
    files.push_back({s, false});
  }

  static const char special_bytes[] = "\0\xFF\x1A\r\n\t;!.*#$%@'\"()<>,+-/&|^~";
  const std::string special(special_bytes, sizeof special_bytes - 1);
  for (int k = 0; k < 3; ++k) {  // printable lines with NUL and 0xFF inside them, 0x1A at the end
    std::string s;
    while (s.size() < 40000) {
      const uint32_t len = pick(300);
      for (uint32_t i = 0; i < len; ++i) {
        const uint32_t r = pick(100);
        if (r < 2 && i > 0)
          s += special[pick(2)];  // not as the first byte of a line, which would end the file
        else if (r < 20)
          s += special[3 + pick(static_cast<uint32_t>(special.size() - 3))];
        else
          s += static_cast<char>(0x20 + pick(0x5F));
      }
      s += pick(4) == 0 ? "\r\n" : "\n";
    }
    files.push_back({s + "\x1A\tfoo\n", false});
  }

  const char* const words[] = {
      "lda", "sta", "ldx", "jmp", "jsr", "bne", "beq", "asl", "rol", "inc", "cpy", "brk",
      "A", "a", "#", "(", ")", ",x", ",X", ",y", ",Y", "$", "$FFFF", "%1010", "@777", "'a", "'",
      "*", "+", "-", "/", "0", "/0", "%0", "<", ">", "&", "|", "^", "~", "65535", "99999",
      "label", "label:", "x", "y", ":", ";", " ;", "\t", " ", "  ", "org", "fcb", "equ", "end",
      "if", "else", "endif", "!", "MACRO", "ENDM", ".byte", "opt"};
  for (int k = 0; k < 3; ++k) {  // statements made of random tokens
    std::string s;
    for (int line = 0; line < 3000; ++line) {
      const uint32_t n = pick(8);
      for (uint32_t i = 0; i < n; ++i) s += words[pick(sizeof words / sizeof *words)];
      s += '\n';
    }
    files.push_back({s, false});
  }

  // Well-formed expressions of random terms and operators, forward and
  // backward labels among them: pass 1 accepts these, so pass 2 runs too.
  const char* const ops[] = {"+", "-", "*", "/", "&", "%", "|", "^"};
  const char* const terms[] = {"0", "1", "255", "65535", "$FF", "$8000", "%101", "@17", "'a", "*", "-1"};
  const char* const uses[] = {"\tlda ", "\tldx ", "\tjmp ", "\tjsr ", "\tbne ", "\tcmp ", "\tinc ", "\tsta "};
  for (int k = 0; k < 2; ++k) {
    std::string s;
    for (int line = 0; line < 2000; ++line) {
      if (line % 40 == 0) s += "l" + std::to_string(line / 40) + "\n";
      s += uses[pick(8)];
      for (uint32_t i = 0, n = 1 + pick(5); i < n; ++i) {
        if (i > 0) s += ops[pick(8)];
        if (pick(3) == 0)
          s += "l" + std::to_string(pick(50));
        else
          s += terms[pick(sizeof terms / sizeof *terms)];
      }
      s += '\n';
    }
    files.push_back({s, true});
  }
  return files;
}

TEST(LineReader, RandomBytesNeverCrash) {
  const std::vector<garbage> files = garbage_files();
  for (size_t k = 0; k < files.size(); ++k) {
    scratch_dir dir;
    dir.write("junk.asm", files[k].text);
    const run_result r = run_talpo(dir.path(), {"junk.asm", "-s19", "hex", "bin", "cre", "c"});
    EXPECT_GE(r.status, 0) << "file " << k << " ended by a signal";
    EXPECT_LE(r.status, 254) << "file " << k;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << "file " << k << ": " << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << "file " << k << ": " << r.err;
    if (files[k].reaches_pass_2) {
      EXPECT_NE(r.out.find("Pass 2\n"), std::string::npos) << "file " << k;
    }
  }
}

// ---- Two runs in one process

TEST(InProcess, SecondRunStartsFromACleanSlate) {
  const std::string program =
      "; forward and backward references, a macro\n"
      "clr\tMACRO A\n\tLOCAL lp\nlp\tsta A,x\n\tbne lp\n\tENDM\n"
      "\tlda data\n\tldx #$02\nloop\tsta $0200,x\n\tdex\n\tbne loop\n! clr $0300\n\tjmp done\n"
      "data\tbrk\ndone\trts\n";
  const std::vector<std::string> args = {"prog.asm", "-s19", "hex", "bin", "cre"};

  scratch_dir fresh;
  fresh.write("prog.asm", program);
  const run_result reference = run_talpo(fresh.path(), args);
  ASSERT_EQ(reference.status, 0) << reference.out;
  const auto reference_files = files_in(fresh.path(), "prog.asm");

  scratch_dir dir;
  dir.write("prog.asm", program);
  const run_result first = run_in_process(dir.path(), args);
  const auto first_files = files_in(dir.path(), "prog.asm");

  // Runs that leave other state behind: other symbols, options, errors, a fatal stop.
  scratch_dir other;
  other.write("other.asm", "data\tnop\nloop\tnop\n\tbeq data\n\tlda fwd\nfwd\trts\n");
  EXPECT_EQ(run_in_process(other.path(), {"other.asm", "-c", "nol", "bin"}).status, 0);
  other.write("bad.asm", "\tnop\n\tfoo\n\tbar\n");
  EXPECT_EQ(run_in_process(other.path(), {"bad.asm", "zz.asm"}).status, 3);
  // Stopped inside 24 running bodies, and with a definition left open.
  other.write("deep.asm", "r\tMACRO\n! r\n\tENDM\n! r\n");
  EXPECT_EQ(run_in_process(other.path(), {"deep.asm"}).status, 255);
  other.write("open.asm", "lp\tnop\nm\tMACRO x,y\n\tnop\n");
  EXPECT_EQ(run_in_process(other.path(), {"open.asm"}).status, 0);
  fs::create_directory(other.path() / "other.lst");
  EXPECT_EQ(run_in_process(other.path(), {"other.asm"}).status, 255);

  const run_result second = run_in_process(dir.path(), args);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, reference.out);
  EXPECT_EQ(first_files, reference_files);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, reference.out);
  EXPECT_EQ(files_in(dir.path(), "prog.asm"), reference_files);
}

}  // namespace
}  // namespace talpo_test
