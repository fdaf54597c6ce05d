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
  // With file_size: leave SIGXFSZ at its default action (ending the
  // process), so that only talpo's own handling keeps it alive.
  bool sigxfsz_default = false;
};

struct run_result {
  int status = -1;      // exit status, or -1 if the process did not exit normally
  int term_signal = 0;  // the signal that ended the process, or 0
  std::string out;      // everything written to standard output
  std::string err;      // everything written to standard error
};

// Runs the talpo binary with `args` (without the command name) in `cwd`.
run_result run_talpo(const fs::path& cwd, const std::vector<std::string>& args, const run_limits& limits = {});

// Runs any program (looked up on PATH) with `args` in `cwd`.
run_result run_program(const fs::path& cwd, const std::string& program,
                       const std::vector<std::string>& args);

// Conditions set up in the child before it runs talpo.
struct run_options {
  std::vector<int> closed_fds;          // descriptors (0 to 2) closed in the child
  unsigned long address_space_kib = 0;  // RLIMIT_AS in KiB; 0 leaves it alone
  std::vector<int> ignored_signals;     // SIG_IGN in the child; the others start at SIG_DFL
  int timeout_seconds = 60;             // finish_talpo kills the child after this long
  run_limits limits;                    // as for run_talpo
  // A process group of its own, whose parent (this process) is outside it:
  // a stop signal from the terminal (SIGTSTP) then stops the child, where
  // the kernel drops it for a group with no parent outside (an orphaned
  // group, as under some test runners).
  bool own_process_group = false;
};

// A talpo process started by start_talpo; finish_talpo waits for it.
struct running_talpo {
  int pid = -1;
  std::string out_name, err_name;  // where its standard output and error go
  int timeout_seconds = 60;
};

// Starts talpo with `args` in `cwd` under `opts` and returns at once.
running_talpo start_talpo(const fs::path& cwd, const std::vector<std::string>& args,
                          const run_options& opts = {});

// Waits for the process (killing it with SIGKILL after its timeout, which
// then shows as term_signal SIGKILL) and collects its result.
run_result finish_talpo(running_talpo& run);

// True while the process has not exited.
bool still_running(const running_talpo& run);

// start_talpo and finish_talpo in one.
run_result run_talpo_with(const fs::path& cwd, const std::vector<std::string>& args, const run_options& opts);

// Calls talpo_main in this process, in `cwd`, with `args` (without the
// command name), its standard output going to a file that is read into
// `out`; the assembler's state is left as the run ended it.
run_result run_in_process(const fs::path& cwd, const std::vector<std::string>& args);

// Permission checks do not bind root: as root, run_talpo_unprivileged runs
// talpo as "nobody" (uid and gid 65534) through setpriv, otherwise as the
// user. can_run_unprivileged is false when that is not possible here.
bool running_as_root();
bool can_run_unprivileged();
run_result run_talpo_unprivileged(const fs::path& cwd, const std::vector<std::string>& args);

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

// Everything written to `fp` (a temp_stream) so far; leaves it at its start.
std::string stream_contents(FILE* fp);

std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& content);

}  // namespace talpo_test
