// Shared pieces of the in-process unit tests: a clean assembler state, the
// console output of a call, and a working directory of its own for the tests
// that touch the forward-reference file.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/state.h"
#include "driver/driver.h"
#include "expr/fwdref.h"
#include "base/chars.h"
#include "frontend/fields.h"
#include "macro/defn.h"
#include "support/run.h"

namespace talpo_test {

// Everything `f` writes to the standard output stream.
template <class F>
std::string stdout_of(F&& f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// Puts `text` into the line buffer, as the line reader delivers it.
inline void set_line(const char* text) {
  ASSERT_LT(std::strlen(text), sizeof talpo::line_buffer);
  std::strcpy(talpo::line_buffer, text);
}

// line_buffer as the line reader delivers a source line, or with
// `in_definition` a line of an open macro definition.
inline talpo::delivered_line line_in_buffer(bool in_definition = false) {
  talpo::delivered_line line;
  line.text = talpo::line_buffer;
  line.in_definition = in_definition;
  return line;
}

// Hands `text` to the definition store as the line reader hands it a line
// (one that names no source, so a body line recorded has no origin).
inline const char* scan_text(char* text) {
  talpo::delivered_line line;
  line.text = text;
  return talpo::scan_defn(line);
}

// A fresh assembler state in pass 1 of a single source file, at line 1.
class clean_state : public ::testing::Test {
 protected:
  void SetUp() override {
    talpo::reset_all_modules();
    talpo::source_files = {"prog.asm"};
    talpo::file_count = 1;
    talpo::file_index = 1;
    talpo::pass_number = 1;
    talpo::line_number = 1;
  }
};

// clean_state, run inside a scratch directory with the forward-reference
// file created there; the file is closed and the old directory restored after.
class with_fwd_file : public clean_state {
 protected:
  void SetUp() override {
    clean_state::SetUp();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    talpo::fwd_create();
  }
  void TearDown() override {
    EXPECT_TRUE(talpo::fwd_close());
    std::filesystem::current_path(old_cwd_);
  }
  // The bytes of the forward-reference file as written so far.
  std::string fwd_bytes() {
    std::fflush(talpo::fwd_file);
    return dir_.read(talpo::FWD_FILE_NAME);
  }
  // Ends pass 1 and starts pass 2 at its first record, as the driver does.
  void start_pass2() {
    talpo::fwd_rewind();
    talpo::pass_number = 2;
  }

  scratch_dir dir_;

 private:
  std::filesystem::path old_cwd_;
};

}  // namespace talpo_test
