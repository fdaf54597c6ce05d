// libFuzzer target: each input is one or two source files, assembled
// in-process with every output switched on. Any crash, sanitizer report or
// status outside 0..255 is a fault, and so is a memory map whose blocks do
// not add up to the binary image.
//
// The bytes up to the first FILE_BREAK are the first source file and the
// rest, when there is a break, the second, so that definitions, conditionals
// and "end" that cross a file boundary are reached too.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/driver.h"

namespace {

constexpr std::string_view FILE_BREAK = "\x01\x01\x01";

// Each fuzzing process (libFuzzer runs several with -jobs/-workers) gets a
// working directory of its own below TALPO_FUZZ_DIR (or /tmp), so that
// parallel runs never share the temporary files; the console is thrown away.
bool prepare() {
  const char* base = std::getenv("TALPO_FUZZ_DIR");
  std::string dir = std::string(base ? base : "/tmp") + "/talpo-fuzz-XXXXXX";
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) std::abort();
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return true;
}

void write_source(const char* name, std::string_view bytes) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

long file_size(const char* name) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return -1;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size;
}

// The map's title and its blocks give the size of the binary image written
// beside it; the blocks follow each other in the image.
void check_map(const char* map_name, const char* bin_name) {
  FILE* f = std::fopen(map_name, "r");
  if (!f) return;  // pass 2 did not run
  char line[256];
  unsigned long long title = 0, total = 0;
  if (!std::fgets(line, sizeof line, f) || std::sscanf(line, "Memory map of fuzz.bin: %llu", &title) != 1) std::abort();
  std::vector<std::pair<unsigned long long, unsigned long long>> blocks;  // offset, size
  while (std::fgets(line, sizeof line, f)) {
    unsigned from, to;
    unsigned long long size, offset;
    if (std::sscanf(line, "Data: $%x-$%x size %llu offset $%llx", &from, &to, &size, &offset) == 4)
      blocks.emplace_back(offset, size);
  }
  std::fclose(f);
  std::sort(blocks.begin(), blocks.end());
  for (const auto& [offset, size] : blocks) {
    if (offset != total) std::abort();
    total += size;
  }
  if (total != title || static_cast<long long>(title) != file_size(bin_name)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = prepare();
  (void)ready;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find(FILE_BREAK);
  write_source("fuzz.asm", input.substr(0, split));
  const bool two_files = split != std::string_view::npos;
  if (two_files) write_source("more.asm", input.substr(split + FILE_BREAK.size()));

  char name[] = "talpo", file[] = "fuzz.asm", more[] = "more.asm", s1[] = "-c", s2[] = "s19", s3[] = "hex",
       s4[] = "bin", s5[] = "cre", s6[] = "map";
  char* one[] = {name, file, s1, s2, s3, s4, s5, s6, nullptr};
  char* two[] = {name, file, more, s1, s2, s3, s4, s5, s6, nullptr};
  std::remove("fuzz.map");  // so that a map left after the run is this run's
  const int status = two_files ? talpo::talpo_main(9, two) : talpo::talpo_main(8, one);
  if (status < 0 || status > 255) std::abort();
  if (status != 255) check_map("fuzz.map", "fuzz.bin");
  return 0;
}
