#include <cstdio>

#include "base/diag.h"
#include "driver/driver.h"
#include "driver/guard.h"

int main(int argc, char** argv) {
  talpo::use_static_console_buffer();
  if (!talpo::arm_out_of_memory_path()) {
    std::fputs("Out of memory\n", stdout);
    return talpo::EXIT_FATAL;
  }
  return talpo::talpo_main(argc, argv);
}
