// The leak check: loading, the export, the address-space comparison, and the test
// library of every build.
#include <gtest/gtest.h>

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

// Managers with a private instance that can be destroyed give the leak back; glibc
// and tcmalloc leak through malloc, which keeps it.
TEST(LeakCheck, EachBuildReportsWhatItsManagerDoes) {
  for (const std::string& manager : Managers()) {
    const bool givesBack = manager == "jemalloc" || manager == "mimalloc" || manager == "tbbmalloc";
    const TChildResult r = RunValidationChildOf(manager, "Validate27");
    EXPECT_EQ(r.Stdout, givesBack ? "passed 0\n" : "failed 0\n") << manager << ": " << r.Stderr;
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
