// Running the talpo executable in a scratch directory, for the end-to-end tests.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace talpo_test {

namespace fs = std::filesystem;

// The banner every run prints first. The one place that spells out the
// version: a golden stdout file holds `banner_placeholder` where it goes.
inline const std::string banner = "\nCross-assembler, 6502 microprocessor  v1.00.01\n";
inline const std::string banner_placeholder = "<banner>\n";

// `text` with a leading `banner_placeholder` replaced by the banner.
std::string expand_banner(const std::string& text);
// `text` with a leading banner replaced by `banner_placeholder`.
std::string collapse_banner(const std::string& text);

struct run_limits {
  // RLIMIT_FSIZE of the child in bytes (none if negative), with SIGXFSZ
  // ignored, so that a write past it fails with EFBIG instead of a signal.
  // It binds the captured standard output and error too.
  long file_size = -1;
};

struct run_result {
  int status = -1;      // exit status, or -1 if the process did not exit normally
  std::string out;      // everything written to standard output
  std::string err;      // everything written to standard error
};

// Runs the talpo binary with `args` (without the command name) in `cwd`.
run_result run_talpo(const fs::path& cwd, const std::vector<std::string>& args, const run_limits& limits = {});

// Runs any program (looked up on PATH) with `args` in `cwd`.
run_result run_program(const fs::path& cwd, const std::string& program,
                       const std::vector<std::string>& args);

// True if `program` is found on PATH.
bool have_program(const std::string& program);

// A fresh empty directory under the temporary directory ($TMPDIR, else /tmp), removed with everything in it when destroyed.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  const fs::path& path() const { return path_; }
  // Writes `content` to `name` inside the directory and returns the full path.
  fs::path write(const std::string& name, const std::string& content) const;
  // The content of `name` inside the directory ("" if it does not exist).
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const { return fs::exists(path_ / name); }

 private:
  fs::path path_;
};

// A new empty file in the temporary directory, open for update and already
// unlinked (std::tmpfile, but honouring TMPDIR); throws if none can be made.
FILE* temp_stream();

std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& content);

}  // namespace talpo_test
