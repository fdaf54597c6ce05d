// libFuzzer target: each input is one or two source files, assembled
// in-process with every output switched on (the cross-reference file for
// inputs of odd size, see below), and the messages in the gnu form for
// half the inputs (the second bit of the size). Any crash, sanitizer report or
// status outside 0..255 is a fault, and so is a memory map whose blocks do
// not add up to the binary image, and any disagreement between a
// fast path and its plain twin (tests/support/twins.h), so that fuzzing
// searches for those too:
// - the run again with every indexed operand read twice, and without the
//   labels announced ahead (made for every line of the first run, whose
//   table counts as too large for the caches from its first name on), must
//   leave the same files and console output;
// - the symbol table the run leaves is put in name order both ways;
// - every line the line reader delivers, pass 1 and pass 2, is split both
//   ways (fixed fields of body lines included), its operand classified and
//   read both ways, each of its words looked up in the macro names both
//   ways, and the lines of where it and its invocations were written counted
//   both ways; a source line whose text holds "MACRO" must be one that the
//   reader's search for the word lets through to the definition store;
// - read again with every body line expanded the general way, the reader
//   must deliver the same lines, with the same messages and definitions.
//
// The bytes up to the first FILE_BREAK are the first source file and the
// rest, when there is a break, the second, so that definitions, conditionals
// and "end" that cross a file boundary are reached too.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <sstream>
#include <utility>
#include <vector>

#include "cpu6502/operand.h"
#include "expr/symtab.h"
#include "macro/defn.h"
#include "support/twins.h"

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

// The map's title and its blocks give the size of the binary image written
// beside it; the blocks follow each other in the image.
void check_map(const std::string& map, const std::string& bin) {
  std::istringstream in(map);
  std::string line;
  unsigned long long title = 0, total = 0;
  if (!std::getline(in, line) || std::sscanf(line.c_str(), "Memory map of fuzz.bin: %llu", &title) != 1) std::abort();
  std::vector<std::pair<unsigned long long, unsigned long long>> blocks;  // offset, size
  while (std::getline(in, line)) {
    unsigned from, to;
    unsigned long long size, offset;
    if (std::sscanf(line.c_str(), "Data: $%x-$%x size %llu offset $%llx", &from, &to, &size, &offset) == 4)
      blocks.emplace_back(offset, size);
  }
  std::sort(blocks.begin(), blocks.end());
  for (const auto& [offset, size] : blocks) {
    if (offset != total) std::abort();
    total += size;
  }
  if (total != title || title != bin.size()) std::abort();
}

// A fast path disagreed with its twin: the fault is reported and the input kept.
[[noreturn]] void disagreement(const char* what, const std::string& diff) {
  std::fprintf(stderr, "talpo_fuzz: %s disagrees with its plain twin: %s\n", what, diff.c_str());
  std::abort();
}

// The lines the reader delivers, each checked, as they are and with every
// body line expanded the general way.
void check_reading(const std::vector<std::string>& sources) {
  const talpo_test::reading fast = talpo_test::read_checked(sources);
  if (!fast.differences.empty()) disagreement("a fast path of the reader or the splitter", fast.differences[0]);
  talpo::plain_body_expansion = true;
  const talpo_test::reading plain = talpo_test::read_checked(sources);
  talpo::plain_body_expansion = false;
  if (const std::string diff = talpo_test::reading_difference(fast, plain); !diff.empty())
    disagreement("put_short_line", diff);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = prepare();
  (void)ready;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find(FILE_BREAK);
  std::vector<std::string> sources{std::string(input.substr(0, split))};
  std::vector<std::string> args{"fuzz.asm"};
  write_source("fuzz.asm", sources[0]);
  if (split != std::string_view::npos) {
    sources.emplace_back(input.substr(split + FILE_BREAK.size()));
    write_source("more.asm", sources[1]);
    args.push_back("more.asm");
  }
  // A cross-reference file makes every pass-2 reading of an indexed operand
  // a double one: half the inputs are run without it, so that the single
  // readings of pass 2 are compared too.
  for (const char* s : {"-c", "s19", "hex", "bin", "map"}) args.emplace_back(s);
  if (size % 2 == 1) args.emplace_back("cre");
  if (size / 2 % 2 == 1) args.emplace_back("gnu");

  const std::set<std::string> keep{"fuzz.asm", "more.asm"};
  const size_t slots_beyond_cache = talpo::set_slots_beyond_cache(0);
  const talpo_test::run_outcome fast = talpo_test::run_in_place(args, keep);
  talpo::set_slots_beyond_cache(slots_beyond_cache);
  if (fast.status < 0 || fast.status > 255) std::abort();
  if (const std::string diff = talpo_test::name_order_difference(); !diff.empty())
    disagreement("the radix sort of the symbol names", diff);
  if (fast.status != 255 && fast.files.count("fuzz.map")) {
    const auto bin = fast.files.find("fuzz.bin");
    check_map(fast.files.at("fuzz.map"), bin == fast.files.end() ? std::string() : bin->second);
  }
  talpo::plain_indexed_readings = true;
  const talpo_test::run_outcome plain = talpo_test::run_in_place(args, keep);
  talpo::plain_indexed_readings = false;
  if (const std::string diff = talpo_test::outcome_difference(fast, plain); !diff.empty())
    disagreement("the single reading of an indexed operand, or the labels announced ahead,", diff);

  check_reading(sources);
  return 0;
}
