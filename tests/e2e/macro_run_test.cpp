// Macro runs that golden cases would show poorly: thousands of generated
// labels, the nesting limit at its exact boundary, and the meeting of
// expansion with conditional assembly and "end".
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"

namespace talpo_test {
namespace {

// Assembles `files` (the first one named first) with a binary image and
// returns the run; the image is named after the first file.
run_result assemble(const scratch_dir& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::string> args;
  for (const auto& [name, text] : files) {
    dir.write(name, text);
    args.push_back(name);
  }
  args.push_back("-bin");
  return run_talpo(dir.path(), args);
}

TEST(MacroRuns, LocalLabelsGoPast9999AsValidNames) {
  // 7 labels per invocation, 1500 invocations: 10500 labels in each pass.
  std::string src = "seven\tMACRO\n\tLOCAL q1,q2,q3,q4,q5,q6,q7\nq1\tnop\nq2\tnop\nq3\tnop\n"
                    "q4\tnop\nq5\tnop\nq6\tnop\nq7\tbne q1\n\tENDM\n";
  for (int i = 0; i < 1500; ++i) src += "! seven\n";
  scratch_dir dir;
  const run_result r = assemble(dir, {{"prog.asm", src}});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string lst = dir.read("prog.lst");
  for (const char* label : {"??0001\tnop", "??9999\tnop", "??10000\tnop", "??10500\tbne ??10494"})
    EXPECT_NE(lst.find(label), std::string::npos) << label;
  EXPECT_EQ(lst.find("??10501"), std::string::npos);
  EXPECT_EQ(dir.read("prog.bin").size(), 1500u * 8);
}

// Levels 1 to `depth`: macro LnX invokes Ln+1X, and the last one emits a
// nop. (Without the X, "L1" would begin "L10" and be found for it.)
std::string chain(int depth) {
  std::string src;
  for (int n = 1; n < depth; ++n)
    src += "L" + std::to_string(n) + "X\tMACRO\n! L" + std::to_string(n + 1) + "X\n\tENDM\n";
  src += "L" + std::to_string(depth) + "X\tMACRO\n\tnop\n\tENDM\n! L1X\n\trts\n";
  return src;
}

TEST(MacroRuns, TwentyFourLevelsNestAndATwentyFifthIsFatal) {
  scratch_dir ok_dir;
  const run_result ok = assemble(ok_dir, {{"prog.asm", chain(24)}});
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_EQ(ok_dir.read("prog.bin"), "\xEA\x60");

  scratch_dir deep_dir;
  const run_result deep = assemble(deep_dir, {{"prog.asm", chain(25)}});
  EXPECT_EQ(deep.status, 255);
  EXPECT_NE(deep.out.find("Pass 1\nfunction nesting too deep\n"), std::string::npos) << deep.out;
  EXPECT_FALSE(deep_dir.exists("prog.bin"));
}

TEST(MacroRuns, InvocationInASkippedBlockStillTakesItsLabels) {
  scratch_dir dir;
  const run_result r = assemble(dir, {{"prog.asm",
                                       "m\tMACRO\n\tLOCAL x\nx\tnop\n\tENDM\n"
                                       "\tif 0\n! m\n\tendif\n! m\n\trts\n"}});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.read("prog.bin"), "\xEA\x60");
  const std::string lst = dir.read("prog.lst");
  EXPECT_NE(lst.find("??0001\tnop"), std::string::npos);  // listed, not assembled
  EXPECT_NE(lst.find("??0002\tnop"), std::string::npos);
}

TEST(MacroRuns, EndInsideABodyEndsTheFileAndTheBodyGoesOnInTheNext) {
  scratch_dir dir;
  const run_result r = assemble(dir, {{"a.asm", "stop\tMACRO\n\tnop\n\tend\n\tinx\n\tENDM\n! stop\n\tdex\n"},
                                      {"b.asm", "\trts\n"}});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.read("a.bin"), "\xEA\xE8\x60");
}

}  // namespace
}  // namespace talpo_test
