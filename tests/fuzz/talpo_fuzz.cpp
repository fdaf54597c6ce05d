// libFuzzer target: each input is one source file, assembled in-process with
// every output switched on. Any crash, sanitizer report or status outside
// 0..255 is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/state.h"
#include "driver/driver.h"

namespace {

// Runs in TALPO_FUZZ_DIR (make fuzz sets it inside build-fuzz/) or in a new
// scratch directory, with the console thrown away.
bool prepare() {
  char scratch[] = "/tmp/talpo-fuzz-XXXXXX";
  const char* dir = std::getenv("TALPO_FUZZ_DIR");
  if (!dir) dir = mkdtemp(scratch);
  if (!dir || chdir(dir) != 0) std::abort();
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = prepare();
  (void)ready;
  FILE* src = std::fopen("fuzz.asm", "wb");
  if (!src) std::abort();
  std::fwrite(data, 1, size, src);
  std::fclose(src);

  char name[] = "talpo", file[] = "fuzz.asm", s1[] = "-c", s2[] = "s19", s3[] = "hex", s4[] = "bin",
       s5[] = "cre";
  char* argv[] = {name, file, s1, s2, s3, s4, s5, nullptr};
  const int status = talpo::talpo_main(7, argv);
  if (status < 0 || status > 255) std::abort();
  return 0;
}
