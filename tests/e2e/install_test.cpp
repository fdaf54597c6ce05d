// The build and install rules: `cmake --install` into a fresh prefix gives a
// working executable and a manual page that man renders without a warning,
// and talpo builds on a machine without GoogleTest.
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"

namespace talpo_test {
namespace {

// The build tree is the directory of the talpo executable under test.
const fs::path build_dir = fs::path(TALPO_BINARY).parent_path();

// Installs the build tree under `prefix`; false (with the reason) on failure.
testing::AssertionResult install_into(const fs::path& prefix) {
  const run_result r =
      run_program(prefix, "cmake", {"--install", build_dir.string(), "--prefix", prefix.string()});
  if (r.status != 0) return testing::AssertionFailure() << r.out << r.err;
  return testing::AssertionSuccess();
}

TEST(Install, PutsAWorkingExecutableUnderThePrefix) {
  if (!have_program("cmake")) GTEST_SKIP() << "cmake not found; install with: apt-get install -y cmake";
  scratch_dir prefix;
  ASSERT_TRUE(install_into(prefix.path()));
  const fs::path exe = prefix.path() / "bin" / "talpo";
  ASSERT_TRUE(fs::exists(exe));
  const run_result version = run_program(prefix.path(), exe.string(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "talpo 1.00.01\n");
}

// man renders through groff, which reports unknown macros, bad escapes and
// lines it cannot fill on standard error.
TEST(Install, InstalledManualPageRendersWithoutWarnings) {
  if (!have_program("cmake")) GTEST_SKIP() << "cmake not found; install with: apt-get install -y cmake";
  if (!have_program("man") || !have_program("groff"))
    GTEST_SKIP() << "man or groff not found; install with: apt-get install -y man-db groff-base";
  scratch_dir prefix;
  ASSERT_TRUE(install_into(prefix.path()));
  const fs::path page = prefix.path() / "share" / "man" / "man1" / "talpo.1";
  ASSERT_TRUE(fs::exists(page));
  const run_result shown =
      run_program(prefix.path(), "sh", {"-c", "MANWIDTH=80 man --warnings -l \"$0\"", page.string()});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  for (const char* section : {"SYNOPSIS", "OPTIONS", "SOURCE LANGUAGE", "FILES", "EXIT STATUS",
                              "BEHAVIOUR CHOICES", "EXAMPLES"})
    EXPECT_NE(shown.out.find(section), std::string::npos) << section;
}

// `make run` builds the talpo target alone; GoogleTest is needed for the
// tests only, and building them without it names the package to install.
TEST(Build, TalpoBuildsWithoutGoogleTestAndTheTestsNameThePackage) {
  if (!have_program("cmake") || !have_program("ninja"))
    GTEST_SKIP() << "cmake or ninja not found; install with: apt-get install -y cmake ninja-build";
  scratch_dir dir;
  const fs::path source = fs::path(TALPO_TEST_DATA).parent_path();
  const fs::path tree = dir.path() / "build";
  const run_result configured =
      run_program(dir.path(), "cmake", {"-S", source.string(), "-B", tree.string(), "-G", "Ninja",
                                        "-DCMAKE_BUILD_TYPE=Debug", "-DTALPO_PGO=OFF",
                                        "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"});
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  const run_result talpo = run_program(dir.path(), "cmake", {"--build", tree.string(), "--target", "talpo"});
  ASSERT_EQ(talpo.status, 0) << talpo.out << talpo.err;
  const run_result version = run_program(dir.path(), (tree / "talpo").string(), {"--version"});
  EXPECT_EQ(version.out, "talpo 1.00.01\n");
  const run_result all = run_program(dir.path(), "cmake", {"--build", tree.string()});
  EXPECT_NE(all.status, 0);
  EXPECT_NE(all.out.find("the tests need GoogleTest; install it with: apt-get install libgtest-dev"),
            std::string::npos)
      << all.out;
}

}  // namespace
}  // namespace talpo_test
