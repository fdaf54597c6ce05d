// Running the talpo executable in a scratch directory, for the end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace talpo_test {

namespace fs = std::filesystem;

struct run_result {
  int status = -1;      // exit status, or -1 if the process did not exit normally
  std::string out;      // everything written to standard output
  std::string err;      // everything written to standard error
};

// Runs the talpo binary with `args` (without the command name) in `cwd`.
run_result run_talpo(const fs::path& cwd, const std::vector<std::string>& args);

// Runs any program (looked up on PATH) with `args` in `cwd`.
run_result run_program(const fs::path& cwd, const std::string& program,
                       const std::vector<std::string>& args);

// True if `program` is found on PATH.
bool have_program(const std::string& program);

// A fresh empty directory, removed with everything in it when destroyed.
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

std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& content);

}  // namespace talpo_test
