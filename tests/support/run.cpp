/*
 * Runs programs for the tests and collects their exit status, signal and output. start_child
 * creates two temporary files, forks, and in the child redirects output and applies the requested
 * conditions before exec. finish_talpo polls that process, reaps it, then reads and removes the
 * files, so each started process needs that call once. run_in_process calls the assembler without
 * forking. The scratch directory and file helpers supply inputs and read results back.
 */
#include "support/run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "driver/driver.h"
#include "support/twins.h"

namespace talpo_test {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& content) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << content;
}

std::string expand_banner(const std::string& text) {
  if (text.compare(0, banner_placeholder.size(), banner_placeholder) != 0) return text;
  return banner + text.substr(banner_placeholder.size());
}

std::string collapse_banner(const std::string& text) {
  if (text.compare(0, banner.size(), banner) != 0) return text;
  return banner_placeholder + text.substr(banner.size());
}

namespace {

// A new empty file in the temporary directory ($TMPDIR, else /tmp), open for
// reading and writing; its name in `name`.
int make_temp_file(const char* kind, std::string& name) {
  std::string pattern = (fs::temp_directory_path() / (std::string("talpo-") + kind + "-XXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("cannot create a temporary file like " + pattern);
  name = pattern;
  return fd;
}

}  // namespace

FILE* temp_stream() {
  std::string name;
  const int fd = make_temp_file("stream", name);
  // The file loses its name at once but lives as long as a descriptor is open, so no later path
  // has to delete it.
  unlink(name.c_str());
  FILE* fp = fdopen(fd, "w+b");
  if (!fp) {
    close(fd);
    throw std::runtime_error("cannot open a temporary stream");
  }
  return fp;
}

std::string stream_contents(FILE* fp) {
  // A stream last written to must be flushed or repositioned before it is read. The loop below
  // then reads to the end of the file, and the position is there on return.
  std::fflush(fp);
  std::rewind(fp);
  std::string s;
  for (int c; (c = std::fgetc(fp)) != EOF;) s += static_cast<char>(c);
  return s;
}

namespace {

void apply_limits(const run_limits& limits) {
  if (limits.file_size < 0) return;
  // This must come after the loop in apply_options that resets SIGXFSZ, or the ignore would be
  // undone. An ignored signal stays ignored across exec.
  if (!limits.sigxfsz_default) signal(SIGXFSZ, SIG_IGN);
  const rlimit lim{static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
  if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(125);
}

// In the child, before exec: descriptors, signals and the address-space limit.
void apply_options(const run_options& opts) {
  // start_child has already redirected 0, 1 and 2 by now, so a descriptor named here is still
  // closed when the program starts.
  for (int fd : opts.closed_fds) close(fd);
  // Whatever the test runner ignores, the child starts from the defaults;
  // a signal that dumps core writes none.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXCPU, SIGXFSZ, SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1,
                  SIGUSR2})
    signal(sig, SIG_DFL);
  const struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  for (int sig : opts.ignored_signals) signal(sig, SIG_IGN);
  if (opts.address_space_kib != 0) {
    const rlim_t bytes = static_cast<rlim_t>(opts.address_space_kib) * 1024;
    const struct rlimit limit = {bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
  }
  apply_limits(opts.limits);
  if (opts.own_process_group && setpgid(0, 0) != 0) _exit(125);
}

// Forks a child that runs `program` in `cwd` with its output in temporary files.
running_talpo start_child(const fs::path& cwd, const std::string& program, const std::vector<std::string>& args,
                          bool search_path, const run_options& opts) {
  std::string out_name, err_name;
  const int out_fd = make_temp_file("out", out_name);
  const int err_fd = make_temp_file("err", err_name);

  std::vector<std::string> argv_store{program};
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    close(out_fd);
    close(err_fd);
    // Standard input reads as end of file, so a program that asks for input does not wait on a
    // terminal. If the parent had descriptor 0 closed, open may return 0 itself, and closing it
    // would undo the redirection.
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0 && null_fd != 0) {
      dup2(null_fd, 0);
      close(null_fd);
    }
    apply_options(opts);
    if (search_path)
      execvp(argv[0], argv.data());
    else
      execv(argv[0], argv.data());
    // exec returns only on failure. The child's codes tell the stages apart: 125 for a limit or
    // process group, 126 for chdir, 127 for exec. _exit skips the exit handlers and stdio buffers
    // inherited from the parent, which would otherwise run or be written twice.
    _exit(127);
  }
  close(out_fd);
  close(err_fd);
  if (pid < 0) throw std::runtime_error("fork failed");
  return running_talpo{pid, out_name, err_name, opts.timeout_seconds};
}

run_result spawn(const fs::path& cwd, const std::string& program, const std::vector<std::string>& args,
                 bool search_path, const run_limits& limits = {}) {
  run_options opts;
  opts.limits = limits;
  running_talpo child = start_child(cwd, program, args, search_path, opts);
  return finish_talpo(child);
}

}  // namespace

running_talpo start_talpo(const fs::path& cwd, const std::vector<std::string>& args, const run_options& opts) {
  return start_child(cwd, TALPO_BINARY, args, false, opts);
}

run_result finish_talpo(running_talpo& run) {
  int wstatus = 0;
  // The time allowed counts from this call, not from the start of the process.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeout_seconds);
  while (waitpid(run.pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(run.pid, SIGKILL);
      // This wait blocks until the killed child is reaped, so wstatus carries the signal and no
      // zombie remains.
      waitpid(run.pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run_result r;
  // An exit with code 3 gives status 3 and term_signal 0; death by SIGKILL gives status -1 and
  // term_signal 9.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.term_signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  r.out = read_file(run.out_name);
  r.err = read_file(run.err_name);
  unlink(run.out_name.c_str());
  unlink(run.err_name.c_str());
  run.pid = -1;
  return r;
}

bool still_running(const running_talpo& run) {
  // WNOWAIT leaves an exited child to be reaped, so finish_talpo can still fetch its status. With
  // WNOHANG, waitid also returns 0 when nothing has ended; the zero left in si_pid tells that case
  // apart.
  siginfo_t info{};
  return run.pid > 0 && waitid(P_PID, static_cast<id_t>(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

run_result run_talpo_with(const fs::path& cwd, const std::vector<std::string>& args, const run_options& opts) {
  running_talpo child = start_talpo(cwd, args, opts);
  return finish_talpo(child);
}

run_result run_talpo(const fs::path& cwd, const std::vector<std::string>& args, const run_limits& limits) {
  return spawn(cwd, TALPO_BINARY, args, false, limits);
}

run_result run_program(const fs::path& cwd, const std::string& program, const std::vector<std::string>& args) {
  return spawn(cwd, program, args, true);
}

run_result run_in_process(const fs::path& cwd, const std::vector<std::string>& args) {
  // The working directory belongs to the whole process, so it is saved and put back; other threads
  // see the change meanwhile.
  const fs::path saved_cwd = fs::current_path();
  fs::current_path(cwd);
  const run_outcome o = call_talpo_main(args);
  fs::current_path(saved_cwd);
  run_result r;
  r.status = o.status;
  r.out = o.console;
  return r;
}

bool running_as_root() { return geteuid() == 0; }

bool can_run_unprivileged() { return !running_as_root() || have_program("setpriv"); }

run_result run_talpo_unprivileged(const fs::path& cwd, const std::vector<std::string>& args) {
  if (!running_as_root()) return run_talpo(cwd, args);
  // The build tree may be out of nobody's reach: run a copy from a scratch directory.
  static const scratch_dir bin_dir;
  const fs::path copy = bin_dir.path() / "talpo";
  if (!fs::exists(copy)) fs::copy_file(TALPO_BINARY, copy);
  fs::permissions(bin_dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  // The options before the copy's path are setpriv's, and what follows goes to talpo. setpriv
  // replaces itself by exec, so the status and signal collected are talpo's own.
  std::vector<std::string> wrapped = {"--reuid=65534", "--regid=65534", "--clear-groups", copy.string()};
  wrapped.insert(wrapped.end(), args.begin(), args.end());
  return run_program(cwd, "setpriv", wrapped);
}

bool have_program(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

scratch_dir::scratch_dir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / ("talpo-test-" + std::to_string(rd()));
    // A false return means the name already exists, so a directory made by someone else is not
    // taken over; another random number is tried.
    if (fs::create_directory(p)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
}

scratch_dir::~scratch_dir() {
  std::error_code ec;
  // The owner's permissions are added back first, since without them the directory could not be
  // emptied. The error_code forms keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

fs::path scratch_dir::write(const std::string& name, const std::string& content) const {
  write_file(path_ / name, content);
  return path_ / name;
}

std::string scratch_dir::read(const std::string& name) const { return read_file(path_ / name); }

}  // namespace talpo_test
