// The memory map over generated programs: what its lines say is checked
// against the bytes as emitted, address by address, not against a second
// copy of the sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/state.h"
#include "driver/driver.h"
#include "output/map.h"
#include "unit/fixture.h"

namespace talpo {
namespace {

// One line of the map, as read back.
struct map_line {
  std::string kind;  // "Data:", "Gap:" or "Overlap:"
  uint32_t from = 0, to = 0, size = 0;
  uint64_t offset = 0;       // Data
  int32_t line = 0;          // Data: its statement; Overlap: the later one
  int32_t earlier_line = 0;  // Overlap
};

std::vector<map_line> parse_map(const std::string& text, std::string& title) {
  std::vector<map_line> lines;
  std::istringstream in(text);
  std::getline(in, title);
  for (std::string s; std::getline(in, s);) {
    map_line l;
    char kind[16];
    int used = 0;
    EXPECT_EQ(std::sscanf(s.c_str(), "%15s $%" SCNx32 "-$%" SCNx32 " size %" SCNu32 "%n", kind, &l.from, &l.to,
                          &l.size, &used),
              4)
        << s;
    l.kind = kind;
    const char* rest = s.c_str() + used;
    if (l.kind == "Data:")
      EXPECT_EQ(std::sscanf(rest, " offset $%" SCNx64 " prog.asm:%" SCNd32, &l.offset, &l.line), 2) << s;
    else if (l.kind == "Overlap:")
      EXPECT_EQ(std::sscanf(rest, " prog.asm:%" SCNd32 " over prog.asm:%" SCNd32, &l.line, &l.earlier_line), 2) << s;
    else
      EXPECT_EQ(l.kind, "Gap:") << s;
    EXPECT_EQ(l.size, l.to - l.from + 1) << s;
    lines.push_back(l);
  }
  return lines;
}

// A generated program as the map is told it, line by line: statements that
// emit bytes, and breaks (an "org" anywhere, or an "rmb"). Statement k has the line k in
// its file and the running line 1000 + k, so that the two are told apart.
struct program {
  std::vector<uint16_t> byte_address;         // every byte, in emission order
  std::vector<int32_t> byte_statement;        // the statement of each byte
  std::set<uint64_t> breaks;                  // byte offsets where a record was broken
  std::vector<std::vector<int32_t>> writers;  // by address: the statements that wrote it, in order
};

constexpr int32_t RUNNING = 1000;

program run_program(std::mt19937& rng, int statements) {
  program p;
  p.writers.assign(0x10000, {});
  uint16_t location = static_cast<uint16_t>(rng());
  for (int32_t k = 1; k <= statements; ++k) {
    map_line_begins(location, map_place{1, k, RUNNING + k});
    const unsigned what = rng() % 10;
    if (what < 2 || what == 9) {  // org: anywhere, near earlier code, or at one address again and again
      location = what == 0   ? static_cast<uint16_t>(rng())
                 : what == 1 ? static_cast<uint16_t>(location - rng() % 64)
                             : 0x8000;
      p.breaks.insert(p.byte_address.size());
      map_break();
      map_line_ends(location);
      continue;
    }
    if (what == 2) {  // rmb
      location = static_cast<uint16_t>(location + rng() % 40);
      p.breaks.insert(p.byte_address.size());
      map_break();
      map_line_ends(location);
      continue;
    }
    const uint32_t count = rng() % 50 == 0 ? 1 + rng() % 65535 : 1 + rng() % 40;
    map_line_ends(static_cast<uint16_t>(location + count));
    for (uint32_t i = 0; i < count; ++i) {
      p.byte_address.push_back(location);
      p.byte_statement.push_back(k);
      p.writers[location].push_back(k);
      location = static_cast<uint16_t>(location + 1);
    }
  }
  return p;
}

bool wrote(const program& p, int32_t statement, uint32_t address) {
  for (int32_t k : p.writers[address])
    if (k == statement) return true;
  return false;
}

void check_map(const program& p, const std::vector<map_line>& lines, const std::string& warnings) {
  // Data: the bytes at each block's offsets lie at its addresses, one after
  // the other, and the blocks end exactly at the breaks and where $FFFF is
  // followed by $0000.
  std::vector<map_line> data;
  for (const map_line& l : lines)
    if (l.kind == "Data:") data.push_back(l);
  std::sort(data.begin(), data.end(), [](const map_line& a, const map_line& b) { return a.offset < b.offset; });
  uint64_t offset = 0;
  for (const map_line& d : data) {
    ASSERT_EQ(d.offset, offset);
    ASSERT_LE(d.offset + d.size, p.byte_address.size());
    for (uint32_t i = 0; i < d.size; ++i) ASSERT_EQ(p.byte_address[d.offset + i], d.from + i) << d.offset + i;
    EXPECT_EQ(p.byte_statement[d.offset], d.line);
    offset += d.size;
  }
  EXPECT_EQ(offset, p.byte_address.size());
  for (uint64_t b = 1; b < p.byte_address.size(); ++b) {
    const bool boundary = p.breaks.count(b) || p.byte_address[b - 1] == 0xFFFF;
    const bool starts = std::any_of(data.begin(), data.end(), [b](const map_line& d) { return d.offset == b; });
    EXPECT_EQ(starts, boundary) << "byte " << b;
  }

  // Address order; gaps are exactly the addresses nobody wrote between the
  // lowest and the highest written; every address written twice is in an
  // overlap, and nothing else is.
  std::vector<int> in_gap(0x10000, 0), in_overlap(0x10000, 0);
  int overlaps = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const map_line& l = lines[i];
    if (i > 0) {
      EXPECT_LE(lines[i - 1].from, l.from);
    }
    // Blocks that begin at one address come in the order they were emitted.
    for (size_t j = i + 1; l.kind == "Data:" && j < lines.size() && lines[j].from == l.from; ++j) {
      if (lines[j].kind == "Data:") {
        EXPECT_LT(l.offset, lines[j].offset);
      }
    }
    for (uint32_t a = l.from; a <= l.to; ++a) {
      if (l.kind == "Gap:") ++in_gap[a];
      if (l.kind == "Overlap:") ++in_overlap[a];
    }
    if (l.kind == "Gap:") {
      ASSERT_GT(i, 0u);
      EXPECT_NE(lines[i - 1].kind, "Gap:");
    }
    if (l.kind == "Overlap:") {
      ++overlaps;
      EXPECT_TRUE(wrote(p, l.line, l.from) && wrote(p, l.earlier_line, l.from)) << l.from;
      EXPECT_GT(l.line, l.earlier_line);
    }
  }
  EXPECT_LT(overlaps, static_cast<int>(std::max<size_t>(data.size(), 1)));
  uint32_t lowest = 0x10000, highest = 0;
  for (uint32_t a = 0; a < 0x10000; ++a) {
    if (p.writers[a].empty()) continue;
    lowest = std::min(lowest, a);
    highest = std::max(highest, a);
  }
  for (uint32_t a = 0; a < 0x10000; ++a) {
    const bool inside = a >= lowest && a <= highest;
    EXPECT_EQ(in_gap[a], inside && p.writers[a].empty() ? 1 : 0) << a;
    EXPECT_EQ(in_overlap[a] > 0, p.writers[a].size() >= 2) << a;
  }

  // One warning per overlap, at the later statement's running line, in the
  // order those statements were assembled.
  std::istringstream in(warnings);
  std::vector<std::string> expected;
  for (const map_line& l : lines) {
    if (l.kind != "Overlap:") continue;
    char text[128];
    std::snprintf(text, sizeof text, "%" PRId32 ": Warning --- Overlap: $%04" PRIX32 "-$%04" PRIX32
                  " written over the bytes of line %" PRId32, RUNNING + l.line, l.from, l.to, RUNNING + l.earlier_line);
    expected.push_back(text);
  }
  std::vector<std::string> got;
  int32_t last = 0;
  for (std::string s; std::getline(in, s);) {
    got.push_back(s);
    const int32_t at = std::atoi(s.c_str());
    EXPECT_LE(last, at);
    last = at;
  }
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
}

class MemoryMap : public talpo_test::clean_state {
 protected:
  void SetUp() override {
    clean_state::SetUp();
    pass_number = 2;
  }
  void TearDown() override {
    if (map_file) std::fclose(map_file);
    map_file = nullptr;
  }
};

TEST_F(MemoryMap, GeneratedProgramsAgreeWithTheBytesEmitted) {
  std::mt19937 rng(22);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    map_reset();
    if (map_file) std::fclose(map_file);
    map_file = talpo_test::temp_stream();
    const program p = run_program(rng, 1 + round % 100);
    const std::string warnings = talpo_test::stdout_of([] { write_map("prog.bin"); });
    std::string title;
    const std::vector<map_line> lines = parse_map(talpo_test::stream_contents(map_file), title);
    EXPECT_EQ(title, "Memory map of prog.bin: " + std::to_string(p.byte_address.size()) +
                         (p.byte_address.size() == 1 ? " byte" : " bytes"));
    check_map(p, lines, warnings);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace talpo
