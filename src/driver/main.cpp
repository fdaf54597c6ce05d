#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"

// talpo_main closes and checks every file it wrote. Leaving through _Exit
// skips the destructors of the process-wide tables (the symbols, the source
// texts), which would otherwise free every node one by one at exit.
int main(int argc, char** argv) {
  const int status = talpo::talpo_main(argc, argv);
  std::fflush(nullptr);
  std::_Exit(status);
}
