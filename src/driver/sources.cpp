#include "driver/sources.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/diag.h"
#include "base/text.h"
#include "driver/guard.h"

namespace talpo {

namespace {

// From this size on a source is mapped where it can be: below it, reading
// costs less than the calls that set up a mapping and its lease.
constexpr uint64_t MAP_FROM = 128 * 1024;

// Sources mapped at once; a run with more sources reads the others.
constexpr int MAX_MAPPED = 64;

// A slot of a mapped source. FREE slots are not looked at; LEASED ones map
// the file, whose read lease `fd` holds; COPIED ones hold the copy the
// signal handler made in the mapping's place (the lease released).
enum : int { FREE = 0, LEASED, COPIED };
// The name, cut to its room, is for the message of a page gone (see
// end_on_vanished_page).
constexpr size_t NAME_ROOM = 256;
struct mapping {
  volatile sig_atomic_t state;
  int fd;
  char* at;
  size_t length;  // whole pages
  char name[NAME_ROOM];
};
mapping mappings[MAX_MAPPED];

// SIGIO, while sources are mapped, and the signals that stop the process
// from a terminal (see copy_before_stopping).
const int lease_signals[] = {SIGIO, SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int LEASE_SIGNAL_COUNT = sizeof lease_signals / sizeof lease_signals[0];
struct sigaction saved_lease_signals[LEASE_SIGNAL_COUNT];
bool lease_signals_handled = false;
struct sigaction saved_bus_action;
bool bus_handled = false;

// The lease signals as one set: each handler runs with them blocked, so
// that no two copy one mapping, and so does a look at a mapping's state.
sigset_t lease_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : lease_signals) sigaddset(&set, sig);
  return set;
}

// True when `sig` is at its default action: neither handled nor ignored by
// whoever runs talpo (a caller in the same process, a sanitizer, nohup).
bool at_default_action(int sig) {
  struct sigaction now;
  return sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL;
}

[[noreturn]] void out_of_memory_in_handler() {
  static const char message[] = "Out of memory\n";
  (void)!write(STDOUT_FILENO, message, sizeof message - 1);
  _exit(EXIT_FATAL);
}

// Async-signal-safe: puts a copy of the mapped bytes, in memory of the
// run's, where the mapping was (so every pointer into it stays good), then
// lets the lease go, and with it the process that waits to write the file.
void copy_in_place(mapping& m) {
  void* copy = mmap(nullptr, m.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (copy == MAP_FAILED) out_of_memory_in_handler();
  std::memcpy(copy, m.at, m.length);
  if (mremap(copy, m.length, m.length, MREMAP_MAYMOVE | MREMAP_FIXED, m.at) == MAP_FAILED) out_of_memory_in_handler();
  m.state = COPIED;
  fcntl(m.fd, F_SETLEASE, F_UNLCK);
  close(m.fd);
  m.fd = -1;
}

// SIGIO, sent when a lease is to be broken. Signals of one kind do not
// queue, so every lease is asked whether it is being broken.
extern "C" void copy_broken_leases(int) {
  const int saved_errno = errno;
  for (mapping& m : mappings)
    if (m.state == LEASED && fcntl(m.fd, F_GETLEASE) != F_RDLCK) copy_in_place(m);
  errno = saved_errno;
}

extern "C" void copy_before_stopping(int sig);

// SIGBUS from a page of a mapped source that the file no longer holds. The
// lease keeps writers waiting only while the run can answer it: stopped by
// SIGSTOP or a debugger for longer than the lease-break time, the run may
// come back to a file cut short. Then the program cannot be assembled as it
// was read: the run ends as a fatal error does, its outputs removed, in
// place of dying of the signal. Any other SIGBUS meets the default action
// when the faulting access runs again.
extern "C" void end_on_vanished_page(int sig, siginfo_t* info, void*) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (const mapping& m : mappings) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(m.at);
    if (m.state != LEASED || address < at || address - at >= m.length) continue;
    static const char before[] = "Source file ";
    static const char after[] = " was cut short during the run\n";
    (void)!write(STDOUT_FILENO, before, sizeof before - 1);
    (void)!write(STDOUT_FILENO, m.name, strnlen(m.name, NAME_ROOM));
    (void)!write(STDOUT_FILENO, after, sizeof after - 1);
    remove_outputs_from_handler();
    _exit(EXIT_FATAL);
  }
  signal(sig, SIG_DFL);
}

// SIGBUS is caught only where it is at its default action (a sanitizer or
// a debugger keeps its own); it is not a condition of mapping.
void catch_vanished_pages() {
  if (!at_default_action(SIGBUS)) return;
  struct sigaction act {};
  act.sa_sigaction = end_on_vanished_page;
  act.sa_flags = SA_SIGINFO;
  act.sa_mask = lease_signal_set();
  sigaction(SIGBUS, &act, &saved_bus_action);
  bus_handled = true;
}

// How the four signals are handled while sources are mapped: each handler
// with the others blocked, so that no two copy one mapping.
struct sigaction lease_action(int sig) {
  struct sigaction act {};
  act.sa_handler = sig == SIGIO ? copy_broken_leases : copy_before_stopping;
  act.sa_flags = SA_RESTART;
  act.sa_mask = lease_signal_set();
  return act;
}

// A stopped process cannot answer a lease break, which the kernel then
// grants without it after a while (/proc/sys/fs/lease-break-time). So a
// stop from the terminal first copies every mapped source, then stops the
// process by the signal's default action, and once it goes on, handles the
// signal again.
extern "C" void copy_before_stopping(int sig) {
  const int saved_errno = errno;
  for (mapping& m : mappings)
    if (m.state == LEASED) copy_in_place(m);
  signal(sig, SIG_DFL);
  sigset_t only, before;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, &before);
  raise(sig);  // stops here until SIGCONT
  sigprocmask(SIG_SETMASK, &before, nullptr);
  const struct sigaction act = lease_action(sig);
  sigaction(sig, &act, nullptr);
  errno = saved_errno;
}

// text_passed, for the text the reader has left behind: the pages of a
// mapped source that lie wholly inside [from, to) are given back. Under the
// lease they read the same when they are read again (they come back from
// the file); a copy made in the mapping's place must keep its pages, so the
// lease signals wait while the mapping's state is looked at.
void give_back_passed_pages(const char* from, const char* to) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
  const uintptr_t last = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
  if (first >= last) return;
  const sigset_t lease_set = lease_signal_set();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &lease_set, &before);
  for (const mapping& m : mappings) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(m.at);
    if (m.state == LEASED && first >= at && last <= at + m.length)
      madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// True once SIGIO reaches copy_broken_leases and a stop from the terminal
// copy_before_stopping. A caller that handles, ignores or blocks one of
// them itself keeps it, and its sources are read.
bool lease_signals_ready() {
  if (lease_signals_handled) return true;
  sigset_t blocked;
  if (sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0) return false;
  for (const int sig : lease_signals) {
    if (!at_default_action(sig) || sigismember(&blocked, sig)) return false;
  }
  for (int i = 0; i < LEASE_SIGNAL_COUNT; ++i) {
    const struct sigaction act = lease_action(lease_signals[i]);
    sigaction(lease_signals[i], &act, &saved_lease_signals[i]);
  }
  catch_vanished_pages();
  lease_signals_handled = true;
  text_passed = give_back_passed_pages;
  return true;
}

void unlease_and_close(int fd) {
  fcntl(fd, F_SETLEASE, F_UNLCK);
  close(fd);
}

// Maps the regular file `name`, which `st` describes, under a read lease on
// a descriptor of its own (not the caller's, whose lock must go when the
// caller closes it), into `slot`; false, having changed nothing, when the
// lease cannot be had (another user's file, a file open for writing, a file
// system without leases), the name no longer names that file, or the file
// has grown past `limit`.
bool map_leased(const std::string& name, const struct stat& st, size_t limit, int slot, size_t& size) {
  int fd;
  while ((fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (fd < 0) return false;
  struct stat now;
  if (fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino ||
      fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
    close(fd);
    return false;
  }
  // Under the lease nobody changes the file without waiting for the run.
  if (fstat(fd, &now) != 0 || now.st_size <= 0 || static_cast<uint64_t>(now.st_size) > limit) {
    unlease_and_close(fd);
    return false;
  }
  size = static_cast<size_t>(now.st_size);
  void* at = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (at == MAP_FAILED) {
    unlease_and_close(fd);
    return false;
  }
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  mapping& m = mappings[slot];
  m.fd = fd;
  m.at = static_cast<char*>(at);
  m.length = (size + page - 1) / page * page;
  const size_t name_length = std::min(name.size(), NAME_ROOM - 1);
  std::memcpy(m.name, name.data(), name_length);
  m.name[name_length] = '\0';
  std::atomic_signal_fence(std::memory_order_release);
  m.state = LEASED;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // A break that came before the slot was filled found nothing to copy.
  if (m.state == LEASED && fcntl(fd, F_GETLEASE) != F_RDLCK) copy_in_place(m);
  return true;
}

// `size` bytes of room holding the first `keep` bytes of `from`.
std::unique_ptr<char[]> moved_into(std::unique_ptr<char[]> from, size_t keep, size_t size) {
  std::unique_ptr<char[]> to = std::make_unique_for_overwrite<char[]>(size);
  std::copy_n(from.get(), std::min(keep, size), to.get());
  return to;
}

}  // namespace

source_bytes::source_bytes(source_bytes&& other) noexcept
    : owned_(std::move(other.owned_)), size_(std::exchange(other.size_, 0)), mapped_(std::exchange(other.mapped_, -1)) {}

source_bytes& source_bytes::operator=(source_bytes&& other) noexcept {
  if (this != &other) {
    release();
    owned_ = std::move(other.owned_);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, -1);
  }
  return *this;
}

source_bytes::~source_bytes() { release(); }

bool source_bytes::is_mapped() const { return mapped_ >= 0; }

std::string_view source_bytes::view() const {
  if (mapped_ >= 0) return std::string_view(mappings[mapped_].at, size_);
  return owned_ ? std::string_view(owned_.get(), size_) : std::string_view("");
}

// The slot is freed before its lease and mapping go, so that a signal in
// between leaves it alone.
void source_bytes::release() {
  if (mapped_ >= 0) {
    mapping& m = mappings[mapped_];
    m.state = FREE;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (m.fd >= 0) unlease_and_close(m.fd);
    m.fd = -1;
    munmap(m.at, m.length);
    mapped_ = -1;
  }
  owned_.reset();
  size_ = 0;
}

read_outcome hold_source(const std::string& name, int fd, const struct stat& st, size_t limit, source_bytes& bytes) {
  bytes.release();
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) >= MAP_FROM &&
      static_cast<uint64_t>(st.st_size) <= limit) {
    const mapping* free = std::find_if(std::begin(mappings), std::end(mappings),
                                       [](const mapping& m) { return m.state == FREE; });
    const int slot = static_cast<int>(free - mappings);
    size_t size = 0;
    if (slot < MAX_MAPPED && lease_signals_ready() && map_leased(name, st, limit, slot, size)) {
      bytes.mapped_ = slot;
      bytes.size_ = size;
      return READ_OK;
    }
  }
  return read_whole(fd, st, limit, bytes);
}

read_outcome read_whole(int fd, const struct stat& st, size_t limit, source_bytes& bytes) {
  constexpr size_t FIRST_SIZE = 64 * 1024;
  bytes.release();
  const bool sized = S_ISREG(st.st_mode) && st.st_size > 0;
  if (sized && static_cast<uint64_t>(st.st_size) > limit) return READ_TOO_LONG;
  size_t length = 0;
  size_t room = sized ? static_cast<size_t>(st.st_size) + 1 : std::min(FIRST_SIZE, limit + 1);
  // Not filled with zeros first: a large source would be written twice,
  // and its pages touched by the zeros first.
  std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(room);
  for (;;) {
    if (length == room) {
      if (length > limit) return READ_TOO_LONG;
      room = std::min(2 * room, limit + 1);
      data = moved_into(std::move(data), length, room);
    }
    const ssize_t n = read(fd, data.get() + length, room - length);
    if (n > 0) {
      length += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return READ_FAILED;
    }
  }
  // An empty file, a pipe or a device: the first buffer is kept only as far
  // as it is used (thousands of empty sources cost nothing).
  if (!sized) data = length ? moved_into(std::move(data), length, length) : nullptr;
  bytes.owned_ = std::move(data);
  bytes.size_ = length;
  return READ_OK;
}

// The signals go back only when no lease is held: the default action of
// SIGIO would end the process at the next break.
void sources_reset() {
  const bool any_mapped =
      std::any_of(std::begin(mappings), std::end(mappings), [](const mapping& m) { return m.state != FREE; });
  if (!lease_signals_handled || any_mapped) return;
  for (int i = 0; i < LEASE_SIGNAL_COUNT; ++i) sigaction(lease_signals[i], &saved_lease_signals[i], nullptr);
  if (bus_handled) sigaction(SIGBUS, &saved_bus_action, nullptr);
  bus_handled = false;
  lease_signals_handled = false;
  text_passed = nullptr;
}

}  // namespace talpo
