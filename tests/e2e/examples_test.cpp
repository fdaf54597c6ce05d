// The programs in examples/: each one is assembled by a golden case
// (tests/golden/example_<name>/, whose `examples` file names it), and
// the two that run on a simulated 6502 are run in sim65.
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"

namespace talpo_test {
namespace {

const fs::path examples = fs::path(TALPO_TEST_DATA).parent_path() / "examples";

// Assembles `sources` (the first gives the image's name) with -bin in a
// scratch directory and runs the image in sim65.
run_result run_in_sim65(const std::vector<fs::path>& sources) {
  scratch_dir dir;
  std::vector<std::string> args;
  for (const fs::path& s : sources) {
    dir.write(s.filename().string(), read_file(s));
    args.push_back(s.filename().string());
  }
  args.push_back("-nol");
  args.push_back("bin");
  const run_result as = run_talpo(dir.path(), args);
  EXPECT_EQ(as.status, 0) << as.out;
  if (as.status != 0) return as;
  const std::string image = sources.front().stem().string() + ".bin";
  // The cycle limit stops a program whose branches went wrong.
  return run_program(dir.path(), "sim65", {"-x", "5000000", image});
}

// The image of squares.asm carries its own sim65 header.
TEST(Examples, SquaresPrintsItsTableInSim65) {
  if (!have_program("sim65")) GTEST_SKIP() << "sim65 not found; install with: apt-get install cc65";
  const run_result sim = run_in_sim65({examples / "squares.asm"});
  EXPECT_EQ(sim.status, 0) << sim.err;
  EXPECT_EQ(sim.out,
            "squares, assembled by talpo\n"
            "1 x 1 = 1\n2 x 2 = 4\n3 x 3 = 9\n4 x 4 = 16\n5 x 5 = 25\n6 x 6 = 36\n"
            "7 x 7 = 49\n8 x 8 = 64\n9 x 9 = 81\n10 x 10 = 100\n11 x 11 = 121\n12 x 12 = 144\n");
}

// The way from the S-record file to the simulator: srec_cat turns the records
// into the memory image from the header's address on, which sim65 runs.
TEST(Examples, SquaresLoadedFromItsSRecordsRunsInSim65) {
  if (!have_program("sim65")) GTEST_SKIP() << "sim65 not found; install with: apt-get install cc65";
  if (!have_program("srec_cat")) GTEST_SKIP() << "srec_cat not found; install with: apt-get install srecord";
  scratch_dir dir;
  dir.write("squares.asm", read_file(examples / "squares.asm"));
  ASSERT_EQ(run_talpo(dir.path(), {"squares.asm", "-nol", "s19"}).status, 0);
  const run_result cat = run_program(
      dir.path(), "srec_cat", {"squares.s19", "-offset", "-0x01F4", "-o", "squares.sim", "-binary"});
  ASSERT_EQ(cat.status, 0) << cat.err;
  const run_result sim = run_program(dir.path(), "sim65", {"-x", "5000000", "squares.sim"});
  EXPECT_EQ(sim.status, 0) << sim.err;
  EXPECT_EQ(sim.out.substr(0, sim.out.find('\n') + 1), "squares, assembled by talpo\n");
  EXPECT_NE(sim.out.find("12 x 12 = 144\n"), std::string::npos) << sim.out;
}

// muldiv.asm has no origin of its own: assembled behind a checking program,
// it runs 8 products and 8 quotients (carries through all 32 bits, a
// divisor above $8000, a divisor of 0); the status is the number that held.
TEST(Examples, MulDivRoutinesGiveTheRightResultsInSim65) {
  if (!have_program("sim65")) GTEST_SKIP() << "sim65 not found; install with: apt-get install cc65";
  const run_result sim = run_in_sim65(
      {fs::path(TALPO_TEST_DATA) / "programs" / "muldiv_check.asm", examples / "muldiv.asm"});
  EXPECT_EQ(sim.status, 16) << sim.out << sim.err;
}

}  // namespace
}  // namespace talpo_test
