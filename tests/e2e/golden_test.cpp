// Golden-file cases: each directory under tests/golden/ is one run of the
// assembler in a fresh scratch directory.
//
//   args    the arguments after the command name, one per line
//   in/     files copied into the scratch directory before the run
//   examples optional: names of files of examples/, one per line, copied in
//           too (so an example is checked as it stands, without a copy)
//   cwd     optional: the subdirectory of the scratch directory to run in
//   stdout  the exact standard output; a first line "<banner>" stands for the
//           banner (support/run.h), so a new version changes one line there
//   stderr  optional: the exact standard error (otherwise it must be empty)
//   status  the exit status
//   out/    the exact files the run must leave besides in/
//
// Any other file left behind fails the case, except the two temporary files
// tztztz00.Fwd and tztztztz.aux, which are compared only when out/ holds them.
// TALPO_UPDATE_GOLDEN=1 rewrites stdout, stderr, status and out/ from the run.
// A stdout file that still spells the banner out is refused; convert it with
//   perl -0pi -e 's/\A\nCross-assembler, 6502 microprocessor  v[^\n]*\n/<banner>\n/' tests/golden/*/stdout
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include "support/run.h"

namespace talpo_test {
namespace {

const fs::path golden_root = fs::path(TALPO_TEST_DATA) / "golden";
const fs::path examples_root = fs::path(TALPO_TEST_DATA).parent_path() / "examples";

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  if (fs::is_directory(golden_root))
    for (const auto& e : fs::directory_iterator(golden_root))
      if (e.is_directory()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> read_lines(const fs::path& p) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(p));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Relative paths of the regular files below `dir`.
std::set<std::string> files_below(const fs::path& dir) {
  std::set<std::string> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (!e.is_directory()) files.insert(fs::relative(e.path(), dir).string());
  return files;
}

bool is_temp_file(const std::string& rel) {
  const std::string name = fs::path(rel).filename().string();
  return name == "tztztz00.Fwd" || name == "tztztztz.aux";
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, Case) {
  const fs::path dir = golden_root / GetParam();
  scratch_dir scratch;
  if (fs::is_directory(dir / "in")) fs::copy(dir / "in", scratch.path(), fs::copy_options::recursive);
  std::set<std::string> inputs = files_below(dir / "in");
  if (fs::exists(dir / "examples")) {
    for (const std::string& name : read_lines(dir / "examples")) {
      fs::copy_file(examples_root / name, scratch.path() / name);
      inputs.insert(name);
    }
  }

  fs::path cwd = scratch.path();
  if (fs::exists(dir / "cwd")) cwd /= trimmed(read_file(dir / "cwd"));
  fs::create_directories(cwd);

  const run_result r = run_talpo(cwd, read_lines(dir / "args"));

  std::set<std::string> produced;
  for (const std::string& f : files_below(scratch.path()))
    if (!inputs.count(f)) produced.insert(f);

  if (std::getenv("TALPO_UPDATE_GOLDEN")) {
    write_file(dir / "stdout", collapse_banner(r.out));
    write_file(dir / "status", std::to_string(r.status) + "\n");
    if (!r.err.empty()) write_file(dir / "stderr", r.err);
    const std::set<std::string> kept = files_below(dir / "out");
    fs::remove_all(dir / "out");
    for (const std::string& f : produced)
      if (!is_temp_file(f) || kept.count(f)) write_file(dir / "out" / f, scratch.read(f));
    GTEST_SKIP() << "golden files rewritten";
  }

  const std::string expected_out = read_file(dir / "stdout");
  ASSERT_EQ(expected_out.find("Cross-assembler, 6502"), std::string::npos)
      << "stdout spells the banner out: replace it by the line <banner> (command in golden_test.cpp)";
  EXPECT_EQ(r.out, expand_banner(expected_out));
  EXPECT_EQ(r.err, fs::exists(dir / "stderr") ? read_file(dir / "stderr") : "");
  EXPECT_EQ(std::to_string(r.status), trimmed(read_file(dir / "status")));

  const std::set<std::string> expected = files_below(dir / "out");
  for (const std::string& f : expected) {
    ASSERT_TRUE(produced.count(f)) << "missing output file " << f;
    EXPECT_EQ(scratch.read(f), read_file(dir / "out" / f)) << "content of " << f;
  }
  for (const std::string& f : produced)
    if (!expected.count(f) && !is_temp_file(f)) ADD_FAILURE() << "unexpected output file " << f;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);

}  // namespace
}  // namespace talpo_test
