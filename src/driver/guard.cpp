#include "driver/guard.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/diag.h"
#include "base/files.h"
#include "base/state.h"
#include "expr/fwdref.h"
#include "macro/defn.h"

namespace talpo {

namespace {

// The output files this run has created, for the signal handler: it may
// only read fixed memory, so the names are copied here before it can need
// them. A name that does not fit could not have been created (ENAMETOOLONG).
char removal_names[MAX_OUTPUTS][PATH_MAX];
volatile sig_atomic_t removal_count = 0;

int source_lock_fd = -1;
struct stat source_lock_status;
bool source_lock_handed_out = false;

// The output streams opened over an old file without emptying it (see
// open_to_overwrite): each is cut to the length written when it is closed.
FILE* overwritten[MAX_OUTPUTS];
int overwritten_count = 0;

// The signals that end a run early, and what the process did with them before.
const int interrupting_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SIGNAL_COUNT = sizeof interrupting_signals / sizeof interrupting_signals[0];
struct sigaction saved_interrupting[SIGNAL_COUNT];
struct sigaction saved_sigpipe;
bool handlers_installed = false;
bool keep_handlers_at_end = false;  // set by process_ends_with_run

char console_buffer[BUFSIZ];

// Larger than the pool the C++ runtime sets aside for throwing under memory
// exhaustion: with this much free, a bad_alloc can always be thrown.
constexpr size_t OUT_OF_MEMORY_RESERVE = 256 * 1024;
void* out_of_memory_reserve = nullptr;
bool out_of_memory_throws = false;  // set by arm_out_of_memory_path, in main

// The new-handler. While the program starts (static initialisation, where an
// exception could not be caught) the first failure frees the reserve and the
// allocation is retried; main then sees the reserve gone and stops. During
// the run it frees the reserve and throws, so the bad_alloc itself finds
// memory and the run ends with "Out of memory".
void release_reserve() {
  const bool had_reserve = out_of_memory_reserve != nullptr;
  std::free(out_of_memory_reserve);
  out_of_memory_reserve = nullptr;
  std::set_new_handler(nullptr);
  if (had_reserve && !out_of_memory_throws) return;
  throw std::bad_alloc();
}

// Before every other static initialiser of the program, some of which
// allocate. Without even the reserve no initialiser could fail in a way that
// can be reported, and no run has begun: the process ends here at once.
struct out_of_memory_setup {
  out_of_memory_setup() {
    out_of_memory_reserve = std::malloc(OUT_OF_MEMORY_RESERVE);
    if (!out_of_memory_reserve) {
      static const char message[] = "Out of memory\n";
      (void)!write(STDOUT_FILENO, message, sizeof message - 1);
      _exit(EXIT_FATAL);
    }
    std::set_new_handler(release_reserve);
  }
};
__attribute__((init_priority(101))) out_of_memory_setup out_of_memory_setup_instance;

// Async-signal-safe: unlink() and re-raising with the default action only.
extern "C" void remove_outputs_and_die(int sig) {
  for (int i = 0; i < removal_count; ++i) unlink(removal_names[i]);
  signal(sig, SIG_DFL);
  raise(sig);  // delivered, with its default action, when the handler returns
}

sigset_t interrupting_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : interrupting_signals) sigaddset(&set, sig);
  return set;
}

// Descriptors 0..2 are taken by /dev/null when closed, so that a file the
// run opens never becomes the console.
void fill_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {  // cannot happen while the lower ones are open
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

// A signal the caller had ignored (nohup, a background job) stays ignored.
void install_interrupt_handlers() {
  struct sigaction act {};
  act.sa_handler = remove_outputs_and_die;
  act.sa_mask = interrupting_set();
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    sigaction(interrupting_signals[i], nullptr, &saved_interrupting[i]);
    if (saved_interrupting[i].sa_handler != SIG_IGN) sigaction(interrupting_signals[i], &act, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved_sigpipe);
  handlers_installed = true;
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A file's status, or that it has none (stat failed).
struct looked_up {
  bool found;
  struct stat st;
};

looked_up look_up(const char* path) {
  looked_up l;
  l.found = stat(path, &l.st) == 0;
  return l;
}

// True when `path` (looked up as `at_path`) names, directly or through
// links, a file in the working directory called `temp` (looked up as
// `at_temp`), existing or not yet created.
bool names_temp_file(const std::string& path, const looked_up& at_path, const char* temp, const looked_up& at_temp) {
  if (at_temp.found && at_path.found && same_inode(at_path.st, at_temp.st)) return true;
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base != temp) return false;
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat d, here;
  return stat(dir.c_str(), &d) == 0 && stat(".", &here) == 0 && same_inode(d, here);
}

// Remembers `name` for removal on a signal (the caller has checked that it fits).
void add_removal_name(const std::string& name) {
  std::memcpy(removal_names[removal_count], name.c_str(), name.size() + 1);
  removal_count = removal_count + 1;
}

// Remembers `name`, just created or replaced as `fp`, for removal on a
// signal; only a plain file at that name, never a link (a user's link to
// /dev/null or elsewhere is left in place) and never a device.
void remember_for_removal(const std::string& name, FILE* fp) {
  struct stat at_name, opened;
  if (removal_count >= MAX_OUTPUTS || name.size() >= PATH_MAX) return;
  if (lstat(name.c_str(), &at_name) != 0 || !S_ISREG(at_name.st_mode)) return;
  if (fstat(fileno(fp), &opened) != 0 || !same_inode(at_name, opened)) return;
  add_removal_name(name);
}

// The identity of a file, for refuse_clobbering.
struct file_id {
  dev_t dev;
  ino_t ino;
};

bool is_file(const file_id& id, const struct stat& st) { return id.dev == st.st_dev && id.ino == st.st_ino; }

// The sources and the open temporary files, taken once per run by the first
// refuse_clobbering that needs them (the outputs are opened one after the
// other, with nothing in between that could change them).
std::vector<file_id> source_ids;
std::vector<file_id> temp_ids;
bool clobbering_ids_taken = false;

void take_clobbering_ids() {
  if (clobbering_ids_taken) return;
  clobbering_ids_taken = true;
  for (const std::string& src : source_files) {
    struct stat s;
    if (stat(src.c_str(), &s) == 0) source_ids.push_back(file_id{s.st_dev, s.st_ino});
  }
  for (FILE* temp : {fwd_file, fnfile}) {
    struct stat t;
    if (temp && fstat(fileno(temp), &t) == 0) temp_ids.push_back(file_id{t.st_dev, t.st_ino});
  }
}

// True when standard output or standard error is the file `st`.
bool is_console(const struct stat& st) {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat d;
    if (fstat(fd, &d) == 0 && same_inode(d, st)) return true;
  }
  return false;
}

// Emptying an old output as it is opened (fopen "w", O_TRUNC) frees its
// blocks, which ext4 makes the writer wait for: 0.2 to 0.9 ms for a file of
// one block on this machine, more than a whole one-line run. A plain file
// (no link to it, not a symbolic link, not empty) is opened without
// emptying instead, written from its start and cut to its new length when
// it is closed (finish_output), which gives the same bytes on every way a
// run can end but one it cannot act on: only a run killed by a signal it
// does not catch (SIGKILL, SIGQUIT) or a crash of the machine leaves the
// old bytes after the new ones, where fopen would leave the new bytes alone.
// An interrupting signal removes the file either way (every file opened
// here is remembered for removal). A file that is also the console (talpo ...
// >> prog.lst) is left to fopen: the console's own writes land at its end.
// Null when the file is not one of these, or changed meanwhile: the caller
// then opens it with fopen.
FILE* open_to_overwrite(const std::string& name, const char* mode) {
  struct stat at_name, opened;
  if (overwritten_count >= MAX_OUTPUTS || removal_count >= MAX_OUTPUTS || name.size() >= PATH_MAX) return nullptr;
  if (lstat(name.c_str(), &at_name) != 0 || !S_ISREG(at_name.st_mode)) return nullptr;
  if (at_name.st_nlink != 1 || at_name.st_size == 0 || is_console(at_name)) return nullptr;
  const int fd = open(name.c_str(), O_WRONLY);
  if (fd < 0) return nullptr;  // fopen meets the same refusal, or creates a file removed meanwhile
  FILE* fp = nullptr;
  if (fstat(fd, &opened) == 0 && same_inode(at_name, opened) && S_ISREG(opened.st_mode) && opened.st_nlink == 1)
    fp = fdopen(fd, mode);  // "w" through fdopen does not empty the file
  if (!fp) {
    close(fd);
    return nullptr;
  }
  overwritten[overwritten_count++] = fp;
  add_removal_name(name);  // checked above: a plain file at that name, opened as fp
  return fp;
}

// Forgets `fp` as overwritten; true if it was.
bool forget_overwritten(FILE* fp) {
  for (int i = 0; i < overwritten_count; ++i) {
    if (overwritten[i] != fp) continue;
    overwritten[i] = overwritten[--overwritten_count];
    return true;
  }
  return false;
}

}  // namespace

bool arm_out_of_memory_path() {
  if (!out_of_memory_reserve) return false;
  out_of_memory_throws = true;
  return true;
}

void use_static_console_buffer() {
  std::setvbuf(stdout, console_buffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, sizeof console_buffer);
}

void guard_begin_run() {
  fill_standard_descriptors();
  install_interrupt_handlers();
}

void process_ends_with_run() { keep_handlers_at_end = true; }

void guard_end_run() {
  guard_reset();
  if (!handlers_installed || keep_handlers_at_end) return;
  for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(interrupting_signals[i], &saved_interrupting[i], nullptr);
  sigaction(SIGPIPE, &saved_sigpipe, nullptr);
  handlers_installed = false;
}

void check_sources(const std::vector<std::string>& sources) {
  if (sources.size() > MAX_SOURCE_FILES) {
    std::printf("as: too many source files (%zu); at most %zu can be assembled together\n", sources.size(),
                MAX_SOURCE_FILES);
    throw fatal_stop{EXIT_TOO_MANY_SOURCES};
  }
  // Each file is looked up once; a source only while a temporary file exists.
  const char* const temps[] = {FWD_FILE_NAME, FNFILE_NAME};
  const looked_up at_temps[] = {look_up(temps[0]), look_up(temps[1])};
  const bool any_temp = at_temps[0].found || at_temps[1].found;
  for (const std::string& src : sources) {
    const looked_up at_src = any_temp ? look_up(src.c_str()) : looked_up{};
    for (int i = 0; i < 2; ++i) {
      if (!names_temp_file(src, at_src, temps[i], at_temps[i])) continue;
      std::printf("as: can't assemble %s: it is the temporary file %s\n", src.c_str(), temps[i]);
      throw fatal_stop{EXIT_FATAL};
    }
  }
}

void lock_first_source(const std::string& name) {
  // A FIFO is not even opened: a reader that comes and goes would break its
  // writer's pipe. O_NONBLOCK covers a FIFO put in the file's place meanwhile.
  struct stat st;
  if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;  // pass 1 reports what is wrong
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return;
  }
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  source_lock_fd = fd;
  source_lock_status = st;
}

int take_locked_first_source(const std::string& name, struct stat& st) {
  if (source_lock_fd < 0 || source_lock_handed_out) return -1;
  source_lock_handed_out = true;
  // The file may have been replaced (saved by renaming) while the lock was
  // awaited. The same file's status as it is now: it may have grown.
  if (stat(name.c_str(), &st) != 0 || !same_inode(st, source_lock_status)) return -1;
  return source_lock_fd;  // O_NONBLOCK changes nothing in reading a regular file
}

void refuse_clobbering(const std::string& output, const char* create_failed) {
  struct stat out;
  if (stat(output.c_str(), &out) != 0) return;  // a new file is nobody's
  take_clobbering_ids();
  for (const file_id& src : source_ids) {
    if (!is_file(src, out)) continue;
    std::printf("%s: %s is a source file\n", create_failed, output.c_str());
    throw fatal_stop{EXIT_FATAL};
  }
  for (const file_id& temp : temp_ids) {
    if (!is_file(temp, out)) continue;
    std::printf("%s: %s is a temporary file\n", create_failed, output.c_str());
    throw fatal_stop{EXIT_FATAL};
  }
}

FILE* create_output(const std::string& name, const char* mode) {
  // No signal between creating the file and remembering it.
  const sigset_t block = interrupting_set();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &block, &old);
  FILE* fp = open_to_overwrite(name, mode);
  if (fp) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return fp;
  }
  fp = std::fopen(name.c_str(), mode);
  if (fp) remember_for_removal(name, fp);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return fp;
}

bool finish_output(FILE*& fp, const char* name) {
  const int cut_errno = fp && forget_overwritten(fp) ? cut_after_position(fp) : 0;
  return close_checked(fp, name, cut_errno);
}

void guard_reset() {
  if (source_lock_fd >= 0) close(source_lock_fd);
  source_lock_fd = -1;
  source_lock_handed_out = false;
  removal_count = 0;
  overwritten_count = 0;  // closed by then: close_all_files runs first
  source_ids.clear();
  temp_ids.clear();
  clobbering_ids_taken = false;
}

}  // namespace talpo
