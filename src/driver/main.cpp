#include "driver/driver.h"
#include "driver/guard.h"

int main(int argc, char** argv) {
  talpo::use_static_console_buffer();
  return talpo::talpo_main(argc, argv);
}
