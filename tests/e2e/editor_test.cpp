// The messages of the switch gnu as a real client reads them: vim, in Ex
// mode with nothing but its defaults, fills its quickfix list from talpo's
// console with :cfile and its default 'errorformat'. Every valid entry must
// name the file, the line and the message that talpo gave, and nothing else
// (a banner, a "Pass" line or a source line) may be taken for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace talpo_test {
namespace {

// The valid entries of vim's quickfix list after `:cfile errors`, one line
// each: "FILE|LINE|TEXT".
std::string vim_quickfix_entries(const scratch_dir& dir, const std::string& errors) {
  const std::string list =
      "call writefile(map(filter(getqflist(), 'v:val.valid'),"
      " 'bufname(v:val.bufnr) . \"|\" . v:val.lnum . \"|\" . v:val.text'), 'quickfix.txt')";
  const run_result vim = run_program(dir.path(), "vim",
                                     {"-es", "-N", "-u", "NONE", "-i", "NONE", "-c", "cfile " + errors, "-c", list,
                                      "-c", "qa!"});
  EXPECT_EQ(vim.status, 0) << vim.out << vim.err;
  return dir.read("quickfix.txt");
}

TEST(Editor, VimQuickfixListHoldsEveryMessageAtItsFileAndLine) {
  if (!have_program("vim")) GTEST_SKIP() << "vim not found; install with: apt-get install vim";
  scratch_dir dir;
  dir.write("a.asm",
            "; a.asm: a macro whose body holds an error\n"
            "store   MACRO  VAL,DEST\n"
            "        lda    #VAL\n"
            "        stq    DEST\n"
            "        sta    DEST\n"
            "        ENDM\n"
            "        org    $1000\n");
  dir.write("b.asm",
            "; b.asm: errors, a warning and the macro of a.asm\n"
            "        bogus  2\n"
            "! store 1,$0200\n"
            "        fcb    256\n"
            "x       equ    1\n"
            "x       set    2\n"
            "        lda    ($12)\n");
  const run_result r = run_talpo(dir.path(), {"a.asm", "b.asm", "-nol", "gnu"});
  ASSERT_EQ(r.status, 4) << r.out;
  dir.write("talpo.out", r.out);

  EXPECT_EQ(vim_quickfix_entries(dir, "talpo.out"),
            "b.asm|2| error: Unrecognized Mnemonic\n"
            "a.asm|4| error: Unrecognized Mnemonic\n"
            "b.asm|3| note: in expansion of macro store\n"
            "b.asm|4| warning: Value truncated\n"
            "b.asm|6| error: SYMBOL: x -- attempt to redefine EQU constant\n"
            "b.asm|7| error: illegal addressing mode.\n");
}

}  // namespace
}  // namespace talpo_test
