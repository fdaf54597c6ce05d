#include "support/run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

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
  unlink(name.c_str());
  FILE* fp = fdopen(fd, "w+b");
  if (!fp) {
    close(fd);
    throw std::runtime_error("cannot open a temporary stream");
  }
  return fp;
}

namespace {

void apply_limits(const run_limits& limits) {
  if (limits.file_size < 0) return;
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit lim{static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
  if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(125);
}

run_result spawn(const fs::path& cwd, const std::string& program, const std::vector<std::string>& args,
                 bool search_path, const run_limits& limits = {}) {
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
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, 0);
    apply_limits(limits);
    if (search_path)
      execvp(argv[0], argv.data());
    else
      execv(argv[0], argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  close(out_fd);
  close(err_fd);

  run_result r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = read_file(out_name);
  r.err = read_file(err_name);
  unlink(out_name.c_str());
  unlink(err_name.c_str());
  return r;
}

}  // namespace

run_result run_talpo(const fs::path& cwd, const std::vector<std::string>& args, const run_limits& limits) {
  return spawn(cwd, TALPO_BINARY, args, false, limits);
}

run_result run_program(const fs::path& cwd, const std::string& program, const std::vector<std::string>& args) {
  return spawn(cwd, program, args, true);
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
    if (fs::create_directory(p)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
}

scratch_dir::~scratch_dir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

fs::path scratch_dir::write(const std::string& name, const std::string& content) const {
  write_file(path_ / name, content);
  return path_ / name;
}

std::string scratch_dir::read(const std::string& name) const { return read_file(path_ / name); }

}  // namespace talpo_test
