#include <cstdio>
#include <cstdlib>

#include "base/diag.h"
#include "driver/driver.h"
#include "driver/guard.h"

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
  std::_Exit(status);
}
