// Programs assembled by talpo and run on a simulated 6502 (sim65 from cc65).
// The binary image gets sim65's 12-byte header: "sim65", version 2, CPU 0
// (6502), the zero-page address of its parameter stack pointer, then the load
// and reset addresses as little-endian words. The code is assembled at 0, so
// it is loaded and started there; a jump to $FFF9 ends the run with A as the
// exit status.
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"

namespace talpo_test {
namespace {

const fs::path programs = fs::path(TALPO_TEST_DATA) / "programs";

// The programs keep their variables at $F0 and above; the stack pointer of
// sim65's parameter calls sits at $FE, which they leave alone.
const std::string sim65_header("sim65\x02\x00\xfe\x00\x00\x00\x00", 12);

// Assembles tests/programs/<name>.asm, runs it in sim65 and returns the exit
// status of the simulated program (-1 if talpo failed).
int run_on_6502(const std::string& name) {
  scratch_dir dir;
  dir.write(name + ".asm", read_file(programs / (name + ".asm")));
  const run_result as = run_talpo(dir.path(), {name + ".asm", "-bin"});
  EXPECT_EQ(as.status, 0) << as.out;
  const std::string image = dir.read(name + ".bin");
  if (as.status != 0 || image.empty()) return -1;
  EXPECT_LT(image.size(), 0xF0u) << "the code would overwrite its zero-page variables";
  dir.write(name + ".sim", sim65_header + image);
  // The cycle limit stops a program whose branches went wrong and loop forever.
  const run_result sim = run_program(dir.path(), "sim65", {"-x", "2000000", name + ".sim"});
  EXPECT_TRUE(sim.out.empty() && sim.err.empty()) << sim.out << sim.err;
  return sim.status;
}

// Loops, a subroutine per phase, absolute,X, (zp),Y and (zp,X), forward and
// backward branches and a forward jsr: the primes below 256 are 54.
TEST(Sim65, SieveCountsThePrimesBelow256) {
  if (!have_program("sim65")) GTEST_SKIP() << "sim65 not found; install with: apt-get install cc65";
  EXPECT_EQ(run_on_6502("sieve"), 54);
}

// Carry chains through adc, sbc, cmp, cpx, rol and ror, bit, inc and dec in
// absolute,X and zero page,X, zero page,Y and absolute,Y, jmp (indirect) to a
// forward label: $5A when every check holds, else the number of the first
// check that failed.
TEST(Sim65, SelfChecksOfTheRemainingModesHold) {
  if (!have_program("sim65")) GTEST_SKIP() << "sim65 not found; install with: apt-get install cc65";
  EXPECT_EQ(run_on_6502("modes"), 0x5A);
}

// Tables from fcb, fdb and fcc, runs from zmb and fill, equ and set
// constants and a conditional block, read back by the program: $5A when
// every check holds, else the number of the first check that failed.
TEST(Sim65, DataDirectivesPlaceWhatTheProgramReads) {
  if (!have_program("sim65")) GTEST_SKIP() << "sim65 not found; install with: apt-get install cc65";
  EXPECT_EQ(run_on_6502("data"), 0x5A);
}

// Macro bodies with arguments, a nested invocation and local labels of
// several activations: 27 when every expansion is right.
TEST(Sim65, MacroExpansionsComputeTheirResult) {
  if (!have_program("sim65")) GTEST_SKIP() << "sim65 not found; install with: apt-get install cc65";
  EXPECT_EQ(run_on_6502("nested_macros"), 27);
}

}  // namespace
}  // namespace talpo_test
