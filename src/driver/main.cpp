#include <cstdio>
#include <cstdlib>

#include "base/diag.h"
#include "driver/driver.h"
#include "driver/guard.h"

// Defined only in a build instrumented for a profile (gcc's libgcov), which
// writes its counts at exit: _Exit skips that, so they are written here.
extern "C" void __gcov_dump() __attribute__((weak));

// talpo_main closes and checks every file it wrote. Leaving through _Exit
// skips the destructors of the process-wide tables (the symbols, the source
// texts), which would otherwise free every node one by one at exit.
int main(int argc, char** argv) {
  talpo::use_static_console_buffer();
  if (!talpo::arm_out_of_memory_path()) {
    std::fputs("Out of memory\n", stdout);
    std::fflush(stdout);
    return talpo::EXIT_FATAL;
  }
  talpo::process_ends_with_run();
  const int status = talpo::talpo_main(argc, argv);
  std::fflush(nullptr);
  if (__gcov_dump) __gcov_dump();
  std::_Exit(status);
}
