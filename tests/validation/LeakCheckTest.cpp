// The leak check: loading, the export, the address-space comparison, and the test
// library of every build.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/Library.h"
#include "tests/validation/BuiltExecutables.h"
#include "validation/ValidationProcedures.h"

namespace {

TEST(LeakCheck, FailsWhenTheLibraryCannotBeLoaded) { EXPECT_FALSE(LeakCheck("/nonexistent/MMUsageDLL.so")); }

TEST(LeakCheck, FailsWhenTheLibraryLacksTheExport) {
  const TLibraryHandle library = LoadLibrary("libm.so.6");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(GetProcAddress(library, "LeakSomeMemory"), nullptr);
  FreeLibrary(library);
  EXPECT_FALSE(LeakCheck("libm.so.6"));
}

TEST(LeakCheck, PassesWhenUnloadingGivesTheLeakBack) { EXPECT_TRUE(LeakCheck(QB_RETURNING_LEAK_LIBRARY)); }

TEST(LeakCheck, FailsWhenTheLeakStays) { EXPECT_FALSE(LeakCheck(QB_KEEPING_LEAK_LIBRARY)); }

TEST(LeakCheck, EveryBuildHasItsLibraryNamedAfterItsCompilerAndManager) {
  for (const std::string& manager : Managers()) {
    const std::string name = "MMUsageDLL_" + VersionLine(manager, 3) + "_" + VersionLine(manager, 2) + ".so";
    EXPECT_TRUE(std::filesystem::exists(BinPath(name))) << name;
  }
  EXPECT_EQ(TestLibraryName(), "MMUsageDLL_" + VersionLine("glibc", 3) + "_" + VersionLine("glibc", 2) + ".so");
}

// Runs Validate27 in the manager's executable with the library found by its name
// replaced by the one given (the search path comes before the executable's run path).
TChildResult Validate27WithLibrary(const std::string& manager, const std::string& library) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quillbar-leaklib-" + manager + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string name = "MMUsageDLL_" + VersionLine(manager, 3) + "_" + VersionLine(manager, 2) + ".so";
  std::filesystem::create_symlink(library, folder / name);
  const TChildResult r = RunValidationChildOf(manager, "Validate27", "0", {"LD_LIBRARY_PATH=" + folder.string()});
  std::filesystem::remove_all(folder);
  return r;
}

std::string TestLibrary(const std::string& name) { return std::string(QB_TEST_LIBRARY_DIR) + "/" + name + ".so"; }

// The true outcome of each build: glibc and tcmalloc leak through malloc, which
// keeps the leak; mimalloc's destroyed heap keeps its address space too; jemalloc's
// arena and tbbmalloc's pool give it all back. jemalloc keeps a block of its radix
// tree when the arena's mappings open a gigabyte of address space that it had not
// used yet (about one run in fifteen): one pass in three runs is its outcome.
TEST(LeakCheck, EachBuildReportsWhatItsManagerDoes) {
  for (const std::string& manager : Managers()) {
    const bool givesBack = manager == "jemalloc" || manager == "tbbmalloc";
    const int runs = manager == "jemalloc" ? 3 : 1;
    std::string outcome;
    for (int run = 0; run < runs && outcome != "passed 0\n"; ++run) {
      const TChildResult r = RunValidationChildOf(manager, "Validate27");
      outcome = r.Stdout;
      ASSERT_EQ(r.ExitCode, 0) << manager << ": " << r.Stderr;
    }
    EXPECT_EQ(outcome, givesBack ? "passed 0\n" : "failed 0\n") << manager;
  }
}

// The leak is large enough for every manager to need new address space for it.
TEST(LeakCheck, ALeakThroughMallocFailsUnderEveryBuild) {
  for (const std::string& manager : Managers())
    EXPECT_EQ(Validate27WithLibrary(manager, TestLibrary("qb_test_malloc_leak")).Stdout, "failed 0\n") << manager;
}

TEST(LeakCheck, APrivateInstanceNeverDestroyedFails) {
  for (const std::string manager : {"jemalloc", "mimalloc", "tbbmalloc"}) {
    const std::string library = TestLibrary(std::string("qb_test_kept_instance_") + manager);
    if (!std::filesystem::exists(library)) continue;  // that manager is not built
    EXPECT_EQ(Validate27WithLibrary(manager, library).Stdout, "failed 0\n") << manager;
  }
}

TEST(LeakCheck, FailsWithoutTheLibraryNextToTheProgram) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillbar-leakcheck-test";
  std::filesystem::create_directories(folder);
  const std::filesystem::path copy = folder / "quillbar-vu-jemalloc";
  std::filesystem::copy_file(Executable("jemalloc"), copy, std::filesystem::copy_options::overwrite_existing);
  const TChildResult r = RunChild({copy.string(), "--validation-child", "Validate27", "0"});
  std::filesystem::remove_all(folder);
  EXPECT_EQ(r.Stdout, "failed 0\n") << r.Stderr;
}

}  // namespace
