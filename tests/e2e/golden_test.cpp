// Golden-file cases: each directory under tests/golden/ is one run of the
// assembler in a fresh scratch directory.
//
//   args    the arguments after the command name, one per line
//   in/     files copied into the scratch directory before the run
//   in_from optional: the name of another case whose in/ is copied instead
//           (the same sources run with other arguments)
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
#include <map>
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

// A case's files set up in a fresh scratch directory, ready to run.
struct prepared_case {
  scratch_dir scratch;
  std::set<std::string> inputs;
  fs::path cwd;
};

void prepare(const fs::path& dir, prepared_case& c) {
  const fs::path in = fs::exists(dir / "in_from") ? golden_root / trimmed(read_file(dir / "in_from")) / "in" : dir / "in";
  if (fs::is_directory(in)) fs::copy(in, c.scratch.path(), fs::copy_options::recursive);
  c.inputs = files_below(in);
  if (fs::exists(dir / "examples")) {
    for (const std::string& name : read_lines(dir / "examples")) {
      fs::copy_file(examples_root / name, c.scratch.path() / name);
      c.inputs.insert(name);
    }
  }
  c.cwd = c.scratch.path();
  if (fs::exists(dir / "cwd")) c.cwd /= trimmed(read_file(dir / "cwd"));
  fs::create_directories(c.cwd);
}

// The files the run left besides the inputs.
std::set<std::string> produced_files(const prepared_case& c) {
  std::set<std::string> produced;
  for (const std::string& f : files_below(c.scratch.path()))
    if (!c.inputs.count(f)) produced.insert(f);
  return produced;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, Case) {
  const fs::path dir = golden_root / GetParam();
  prepared_case c;
  prepare(dir, c);
  const run_result r = run_talpo(c.cwd, read_lines(dir / "args"));
  const std::set<std::string> produced = produced_files(c);

  if (std::getenv("TALPO_UPDATE_GOLDEN")) {
    write_file(dir / "stdout", collapse_banner(r.out));
    write_file(dir / "status", std::to_string(r.status) + "\n");
    if (!r.err.empty()) write_file(dir / "stderr", r.err);
    const std::set<std::string> kept = files_below(dir / "out");
    fs::remove_all(dir / "out");
    for (const std::string& f : produced)
      if (!is_temp_file(f) || kept.count(f)) write_file(dir / "out" / f, c.scratch.read(f));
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
    EXPECT_EQ(c.scratch.read(f), read_file(dir / "out" / f)) << "content of " << f;
  }
  for (const std::string& f : produced)
    if (!expected.count(f) && !is_temp_file(f)) ADD_FAILURE() << "unexpected output file " << f;
}

// The case's arguments with `extra` switches added at the end of its
// switches (or as the first ones, with the "-").
std::vector<std::string> args_with(const fs::path& dir, const std::vector<std::string>& extra) {
  std::vector<std::string> args = read_lines(dir / "args");
  const bool has_switches = std::any_of(args.begin(), args.end(), [](const std::string& a) { return a.rfind('-', 0) == 0; });
  for (size_t i = 0; i < extra.size(); ++i) args.push_back(i == 0 && !has_switches ? "-" + extra[i] : extra[i]);
  return args;
}

// `text` without the console's overlap warnings, which only the map brings.
std::string without_overlap_warnings(const std::string& text) {
  std::string kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(": Warning --- Overlap: ") == std::string::npos) kept += line + "\n";
  return kept;
}

bool is_map_file(const std::string& rel) { return fs::path(rel).extension() == ".map"; }

// Every case once more with the switch map added at the end of its switches
// (or as the first switch): the console, the status and every other file
// are those of the case, byte for byte, and the map is the one file more.
class GoldenWithMap : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenWithMap, ChangesNothingElse) {
  const fs::path dir = golden_root / GetParam();
  if (std::getenv("TALPO_UPDATE_GOLDEN")) GTEST_SKIP() << "golden files are being rewritten";
  prepared_case c;
  prepare(dir, c);
  const run_result r = run_talpo(c.cwd, args_with(dir, {"map"}));

  EXPECT_EQ(without_overlap_warnings(r.out), without_overlap_warnings(expand_banner(read_file(dir / "stdout"))));
  EXPECT_EQ(r.err, fs::exists(dir / "stderr") ? read_file(dir / "stderr") : "");
  EXPECT_EQ(std::to_string(r.status), trimmed(read_file(dir / "status")));
  const std::set<std::string> expected = files_below(dir / "out");
  const std::set<std::string> produced = produced_files(c);
  for (const std::string& f : expected) {
    if (is_map_file(f)) continue;
    ASSERT_TRUE(produced.count(f)) << "missing output file " << f;
    EXPECT_EQ(c.scratch.read(f), read_file(dir / "out" / f)) << "content of " << f;
  }
  for (const std::string& f : produced)
    if (!expected.count(f) && !is_temp_file(f) && !is_map_file(f)) ADD_FAILURE() << "unexpected output file " << f;
}

// A run of a case with `extra` switches: its result and the files it left
// besides the inputs (the temporary files too), by name.
struct case_run {
  run_result result;
  std::map<std::string, std::string> files;
};

case_run run_case_with(const fs::path& dir, const std::vector<std::string>& extra) {
  prepared_case c;
  prepare(dir, c);
  case_run run;
  run.result = run_talpo(c.cwd, args_with(dir, extra));
  for (const std::string& f : produced_files(c)) run.files[f] = c.scratch.read(f);
  return run;
}

// Every case once more with the switch gnu, and the memory map on, against
// the same run without gnu: the status, the standard error and every file
// (the map and the temporary files too) are the same, byte for byte; only
// the console's diagnostics take their other form.
class GoldenWithGnu : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenWithGnu, ChangesNoFile) {
  const fs::path dir = golden_root / GetParam();
  if (std::getenv("TALPO_UPDATE_GOLDEN")) GTEST_SKIP() << "golden files are being rewritten";
  const case_run plain = run_case_with(dir, {"map"});
  const case_run gnu = run_case_with(dir, {"map", "gnu"});
  EXPECT_EQ(gnu.result.status, plain.result.status);
  EXPECT_EQ(gnu.result.err, plain.result.err);
  EXPECT_EQ(gnu.files, plain.files);
  const bool has_diagnostics = plain.result.out.find("Warning --- ") != std::string::npos ||
                               gnu.result.out.find(": error: ") != std::string::npos;
  if (!has_diagnostics) {
    EXPECT_EQ(gnu.result.out, plain.result.out) << "a console without diagnostics";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Cases, GoldenWithMap, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Cases, GoldenWithGnu, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenWithMap);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenWithGnu);

}  // namespace
}  // namespace talpo_test
