#include "driver/guard.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "base/diag.h"
#include "base/state.h"
#include "expr/fwdref.h"
#include "macro/defn.h"

namespace talpo {

namespace {

// The output files this run has emptied, for the signal handler: it may
// only read fixed memory, so each name is copied here before its count is
// raised. A name that does not fit could not have been opened (ENAMETOOLONG).
char removal_names[MAX_OUTPUT_FILES][PATH_MAX];
volatile sig_atomic_t removal_count = 0;

int directory_lock_fd = -1;
int source_lock_fd = -1;
struct stat source_lock_status;
bool source_lock_handed_out = false;

// The signals that end a run early, and what the process did with them before.
const int interrupting_signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGXCPU,
                                    SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2};
constexpr int SIGNAL_COUNT = sizeof interrupting_signals / sizeof interrupting_signals[0];
struct sigaction saved_interrupting[SIGNAL_COUNT];
// Ignored during the run: a broken console pipe, and the file-size limit.
const int ignored_signals[] = {SIGPIPE, SIGXFSZ};
constexpr int IGNORED_COUNT = sizeof ignored_signals / sizeof ignored_signals[0];
struct sigaction saved_ignored[IGNORED_COUNT];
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
  remove_outputs_from_handler();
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

// Only a signal at its default action gets the handler: one the caller had
// ignored (nohup, a background job) stays ignored, and one a caller in the
// same process handles itself (a fuzzer's SIGALRM timer) stays its own.
// The handler blocks the others only while it runs, which ends the process.
void install_interrupt_handlers() {
  struct sigaction act {};
  act.sa_handler = remove_outputs_and_die;
  act.sa_mask = interrupting_set();
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    sigaction(interrupting_signals[i], nullptr, &saved_interrupting[i]);
    const bool at_default = !(saved_interrupting[i].sa_flags & SA_SIGINFO) && saved_interrupting[i].sa_handler == SIG_DFL;
    if (at_default) sigaction(interrupting_signals[i], &act, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (int i = 0; i < IGNORED_COUNT; ++i) sigaction(ignored_signals[i], &ignore, &saved_ignored[i]);
  handlers_installed = true;
}

// ---- Locks

// How long a run waits for a lock without a word, in steps of WAIT_STEP.
constexpr int QUIET_WAIT_STEPS = 100;
constexpr long WAIT_STEP_NS = 10'000'000;

// Takes an exclusive lock on `fd`, waiting as long as another process holds
// one. Whoever watches the console first sees what was printed so far (the
// banner); after a second of waiting `waiting_for` (a line ending in "\n")
// goes to standard error. Every signal stays deliverable throughout. False
// when the file cannot be locked at all.
bool lock_exclusively(int fd, const char* waiting_for) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK && errno != EINTR) return false;
  std::fflush(stdout);
  for (int step = 0; step < QUIET_WAIT_STEPS; ++step) {
    const timespec pause{0, WAIT_STEP_NS};
    nanosleep(&pause, nullptr);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
  }
  std::fputs(waiting_for, stderr);
  while (flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return false;
  return true;
}

// The line of lock_exclusively for a lock on the file `name`.
std::string waiting_for_file(const std::string& name) {
  return "talpo: waiting for another process to release its lock on " + name + "\n";
}

void close_lock(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// ---- Identities of files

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

// The identity of a file, for create_output.
struct file_id {
  dev_t dev;
  ino_t ino;
};

bool is_file(const file_id& id, const struct stat& st) { return id.dev == st.st_dev && id.ino == st.st_ino; }

// The files an output must not be, taken once per run by the first output:
// the sources and the open temporary files (of any kind: a source linked as
// an output is refused even when it is a device), and the console and the
// outputs opened so far (regular files only: two outputs, or an output and
// the console, linked to /dev/null or to one FIFO are allowed).
std::vector<file_id> source_ids;
std::vector<file_id> temp_ids;
std::vector<file_id> console_ids;
struct opened_output {
  file_id id;
  const std::string* name;
};
std::vector<opened_output> opened_outputs;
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
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat c;
    if (fstat(fd, &c) == 0 && S_ISREG(c.st_mode)) console_ids.push_back(file_id{c.st_dev, c.st_ino});
  }
}

bool is_any(const std::vector<file_id>& ids, const struct stat& st) {
  for (const file_id& id : ids)
    if (is_file(id, st)) return true;
  return false;
}

// Refuses (fatal) the output `name`, open as the file `st`, that is a file
// the run reads or writes otherwise.
void refuse_clobbering(const std::string& name, const struct stat& st, const char* create_failed) {
  take_clobbering_ids();
  const char* what = nullptr;
  std::string also;
  if (is_any(source_ids, st)) {
    what = "a source file";
  } else if (is_any(temp_ids, st)) {
    what = "a temporary file";
  } else if (S_ISREG(st.st_mode) && is_any(console_ids, st)) {
    what = "the console";
  } else if (S_ISREG(st.st_mode)) {
    for (const opened_output& o : opened_outputs) {
      if (!is_file(o.id, st)) continue;
      also = "also " + *o.name;
      what = also.c_str();
      break;
    }
  }
  if (!what) return;
  std::printf("%s: %s is %s\n", create_failed, name.c_str(), what);
  throw fatal_stop{EXIT_FATAL};
}

// ---- Output files

// Remembers `name` for removal on a signal (the caller has checked that it
// fits). The name is complete before the handler can count it.
void add_removal_name(const std::string& name) {
  std::memcpy(removal_names[removal_count], name.c_str(), name.size() + 1);
  std::atomic_signal_fence(std::memory_order_release);
  removal_count = removal_count + 1;
}

// After the lock on `fd` (the file `opened`) was awaited: true when `name`
// still names that file (another run may have removed or replaced it
// meanwhile, and the next open then finds what is there now). `plain` tells
// whether the name is the file itself, not a symbolic link to it, and `now`
// receives the file's status as it is now.
bool still_named(const std::string& name, const struct stat& opened, bool& plain, struct stat& now) {
  if (lstat(name.c_str(), &now) != 0) return false;
  plain = S_ISREG(now.st_mode);
  if (S_ISLNK(now.st_mode) && stat(name.c_str(), &now) != 0) return false;
  return same_inode(now, opened);
}

// Opens `name` for writing without emptying it (creating it if needed).
// Blocks on a FIFO until it has a reader, as fopen would.
int open_for_writing(const std::string& name) {
  int fd;
  while ((fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666)) < 0 && errno == EINTR) {
  }
  return fd;
}

// True when this process may give a file it creates the group `gid`.
bool may_take_group(gid_t gid) {
  if (gid == getegid() || geteuid() == 0) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int n = getgroups(count, groups.data());
  return n > 0 && std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

// An old output (open as `fd`, whose status is `st`, at a name that is the
// file itself) that a new file at its name can replace, where it would
// otherwise be emptied: a regular file with one link, of this process's
// user, a group it can give a file, no set-id bits and no extended
// attributes (an access list, a security label, capabilities). A new file
// with its mode and group is then the same to every user but for its
// inode. Emptying a file that a run has just written makes the file system
// wait until those bytes are on the disk; removing it drops them.
bool replaceable(int fd, const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid() && (st.st_mode & 07000) == 0 &&
         may_take_group(st.st_gid) && flistxattr(fd, nullptr, 0) == 0;
}

// After the old file `old` was removed from `name`: a new, empty file at
// the name with the old file's mode and group, locked, or -1. `retry` is set
// when the name can be opened again as any output (someone put a file
// there or locked the new one meanwhile); else the file cannot be made.
int create_in_place(const std::string& name, const struct stat& old, struct stat& made, bool& retry) {
  int fd;
  const mode_t mode = old.st_mode & 0777;
  while ((fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)) < 0 && errno == EINTR) {
  }
  if (fd < 0) {
    retry = errno == EEXIST;
    return -1;
  }
  // The creation mode passed the umask; the old group may not be the one a
  // new file gets.
  const bool same_to_users = fstat(fd, &made) == 0 && fchmod(fd, mode) == 0 &&
                             (made.st_gid == old.st_gid || fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0);
  if (!same_to_users) {
    close(fd);
    return -1;
  }
  // Whoever opened the new file first has it; so does a neighbour that put
  // another file at the name meanwhile.
  bool plain = false;
  struct stat now;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !still_named(name, made, plain, now) || !plain) {
    close(fd);
    retry = true;
    return -1;
  }
  return fd;
}

// One attempt of create_output: the descriptor, locked and empty, or -1
// when the file cannot be used; `retry` is set when the name was given to
// another file while the lock was awaited.
int open_locked_and_empty(const std::string& name, const char* create_failed, bool& retry) {
  retry = false;
  int fd = open_for_writing(name);
  if (fd < 0) return -1;
  struct stat opened;
  if (fstat(fd, &opened) != 0) {
    close(fd);
    return -1;
  }
  try {
    refuse_clobbering(name, opened, create_failed);
  } catch (...) {
    close(fd);
    throw;
  }
  // Only a regular file is locked and emptied: a FIFO or a device has no
  // bytes to keep, and a lock on /dev/null would make every run wait for
  // anyone who holds one.
  if (!S_ISREG(opened.st_mode)) return fd;
  bool plain = false;
  struct stat now = opened;
  const bool locked = lock_exclusively(fd, waiting_for_file(name).c_str());
  if (!locked || !still_named(name, opened, plain, now)) {
    close(fd);
    retry = locked;
    return -1;
  }
  // A plain file at that name is this run's to remove on a signal; a link the
  // user put there is left in place.
  if (plain && removal_count < static_cast<int>(MAX_OUTPUT_FILES) && name.size() < PATH_MAX) add_removal_name(name);
  if (now.st_size > 0) {
    if (plain && replaceable(fd, now) && unlink(name.c_str()) == 0) {
      // A run that waits for the old file's lock finds, once it has it, that
      // the name has moved on, and opens the new file (locked now).
      const int fresh = create_in_place(name, now, opened, retry);
      close(fd);
      if (fresh < 0) return -1;
      fd = fresh;
    } else if (ftruncate(fd, 0) != 0) {
      close(fd);
      return -1;
    }
  }
  opened_outputs.push_back(opened_output{file_id{opened.st_dev, opened.st_ino}, &name});
  return fd;
}

// How often create_output opens a name again that was given to another file
// while it waited for the lock.
constexpr int MAX_OPEN_ATTEMPTS = 100;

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

void remove_outputs_from_handler() {
  for (int i = 0; i < removal_count; ++i) unlink(removal_names[i]);
}

void process_ends_with_run() { keep_handlers_at_end = true; }

void guard_end_run() {
  guard_reset();
  if (!handlers_installed || keep_handlers_at_end) return;
  for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(interrupting_signals[i], &saved_interrupting[i], nullptr);
  for (int i = 0; i < IGNORED_COUNT; ++i) sigaction(ignored_signals[i], &saved_ignored[i], nullptr);
  handlers_installed = false;
}

void lock_working_directory() {
  int fd;
  while ((fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (fd >= 0 && lock_exclusively(fd, "talpo: waiting for another run in this directory to end\n")) {
    directory_lock_fd = fd;
    return;
  }
  const int err = errno;
  if (fd >= 0) close(fd);
  std::printf("Can't lock the working directory: %s\n", std::strerror(err));
  throw fatal_stop{EXIT_FATAL};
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
  lock_exclusively(fd, waiting_for_file(name).c_str());  // a file that cannot be locked is read all the same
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

void release_first_source() { close_lock(source_lock_fd); }

FILE* create_output(const std::string& name, const char* mode, const char* create_failed) {
  for (int attempt = 0; attempt < MAX_OPEN_ATTEMPTS; ++attempt) {
    bool retry = false;
    const int fd = open_locked_and_empty(name, create_failed, retry);
    if (fd < 0) {
      if (retry) continue;
      return nullptr;
    }
    FILE* fp = fdopen(fd, mode);  // "w" through fdopen does not empty the file: it is empty already
    if (!fp) close(fd);
    return fp;
  }
  return nullptr;
}

void guard_reset() {
  close_lock(source_lock_fd);
  close_lock(directory_lock_fd);
  source_lock_handed_out = false;
  removal_count = 0;
  source_ids.clear();
  temp_ids.clear();
  console_ids.clear();
  opened_outputs.clear();
  clobbering_ids_taken = false;
}

}  // namespace talpo
