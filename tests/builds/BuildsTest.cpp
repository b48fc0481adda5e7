// Every built executable: its manager is linked, serves malloc and operator new, and
// the start-up check refuses to run when another allocator has taken over.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/BenchmarkChild.h"
#include "framework/BuildNames.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "ui/WindowEntry.h"

namespace {


// The shared library that each build must name in its dynamic section.
const char* NeededLibrary(const std::string& manager) {
  // The names stop at ".so" so that a version suffix such as ".2" does not matter to the search in
  // readelf's output.
  if (manager == "jemalloc") return "libjemalloc.so";
  if (manager == "tcmalloc") return "libtcmalloc.so";
  if (manager == "mimalloc") return "libmimalloc.so";
  if (manager == "tbbmalloc") return "libtbbmalloc_proxy.so";
  // glibc ends up here, since its malloc is part of the C library itself; a caller must test for
  // null before it uses the name.
  return nullptr;
}


}  // namespace

// The order counts too, as vectors are compared. Other tests loop over the same list, so a
// shortened list would let them pass with less checked; this test catches that.
TEST(Builds, AllFiveManagersAreBuilt) {
  EXPECT_EQ(BuiltManagers(), (std::vector<std::string>{"glibc", "jemalloc", "tcmalloc", "mimalloc", "tbbmalloc"}));
}

TEST(Builds, EachExecutableNamesItsManagerAndPassesTheCheck) {
  for (const std::string& manager : BuiltManagers()) {
    TChildResult r = RunChild({ManagerExecutable(manager), "--version"});
    EXPECT_EQ(r.ExitCode, 0) << manager << ": " << r.Stderr;
    std::istringstream lines(r.Stdout);
    std::string program, mmName, compiler;
    // The lines are read in the order --version prints them. A missing second or third line leaves
    // its string empty, which fails the checks below.
    std::getline(lines, program);
    std::getline(lines, mmName);
    std::getline(lines, compiler);
    // Searching backwards from position 0 tests the start of the text only: "glibc-2.36" passes
    // for glibc.
    EXPECT_EQ(mmName.rfind(manager + "-", 0), 0u) << mmName;
    EXPECT_EQ(compiler, CompilerName);
    // The whole text has to match, so "GCC12" passes while "GCC 12" and "GCC12.2" do not.
    EXPECT_TRUE(std::regex_match(compiler, std::regex("(GCC|Clang)[0-9]+"))) << compiler;
  }
}

// A linker run with --as-needed may drop an allocator's library, and the program would then run on
// glibc's malloc. The dynamic section shows whether the entry is still there.
TEST(Builds, AllocatorIsLinkedDespiteAsNeeded) {
  for (const std::string& manager : BuiltManagers()) {
    const char* library = NeededLibrary(manager);
    if (library == nullptr) continue;
    TChildResult r = RunChild({"/usr/bin/readelf", "-d", ManagerExecutable(manager)});
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    // readelf prints an entry as "[libjemalloc.so.2]"; the bracket ties the match to the start of
    // the name.
    EXPECT_NE(r.Stdout.find(std::string("[") + library), std::string::npos) << manager << "\n" << r.Stdout;
  }
}

#ifdef QB_HAVE_WINDOW
// Only the window's library needs Qt: an executable, and so a benchmark's child, never
// loads it; the window's library does.
TEST(Builds, OnlyTheWindowsLibraryLoadsQt) {
  for (const std::string& manager : BuiltManagers()) {
    TChildResult r = RunChild({"/usr/bin/readelf", "-d", ManagerExecutable(manager)});
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    // The dynamic section lists direct dependencies only. Qt pulled in by another library or by
    // dlopen shows up in the trace below instead.
    EXPECT_EQ(r.Stdout.find("libQt6"), std::string::npos) << manager << "\n" << r.Stdout;
    // The loader's trace of a child names every library it opens.
    TScratchFolder folder;
    r = RunChild({ManagerExecutable(manager), BenchmarkChildOption, "Linked-list container benchmark"},
                 {"LD_DEBUG=files"}, folder.Path());
    EXPECT_EQ(r.ExitCode, 0) << manager << ": " << r.Stderr;
    // This proves that a trace was written; without it, the absence of Qt in the next check would
    // mean nothing.
    EXPECT_NE(r.Stderr.find("file=libc.so.6"), std::string::npos) << r.Stderr;
    EXPECT_EQ(r.Stderr.find("libQt6"), std::string::npos) << manager;
  }
  const TChildResult window = RunChild({"/usr/bin/readelf", "-d", BinPath(WindowLibraryName)});
  ASSERT_EQ(window.ExitCode, 0) << window.Stderr;
  EXPECT_NE(window.Stdout.find("[libQt6Widgets.so"), std::string::npos) << window.Stdout;
}
#endif

TEST(Builds, CheckRefusesWhenAnotherAllocatorServesMalloc) {
  // Preloading a different manager takes malloc away from the linked one.
  const std::string jemalloc = "/usr/lib/x86_64-linux-gnu/libjemalloc.so.2";
  const std::string tcmalloc = "/usr/lib/x86_64-linux-gnu/libtcmalloc.so.4";
  for (const std::string& manager : BuiltManagers()) {
    // The intruder has to differ from the linked manager, or the check would have nothing to
    // refuse; so the jemalloc build gets tcmalloc and the others get jemalloc.
    const std::string intruder = manager == "jemalloc" ? tcmalloc : jemalloc;
    TChildResult r = RunChild({ManagerExecutable(manager), "--version"}, {"LD_PRELOAD=" + intruder});
    EXPECT_EQ(r.ExitCode, 3) << manager;
    EXPECT_NE(r.Stderr.find("refusing to run"), std::string::npos) << manager << ": " << r.Stderr;
    // Empty output shows that the refusal comes before --version prints anything.
    EXPECT_EQ(r.Stdout, "") << manager;
  }
}

TEST(Console, ListShowsEveryBenchmarkWithWeights) {
  TChildResult r = RunChild({ManagerExecutable("glibc"), "--list"});
  ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
  std::istringstream lines(r.Stdout);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  // The header is still counted here: 54 lines are the header and 53 benchmarks, just enough for
  // index 52 below. The assertion ends the test before a shorter list is indexed out of range.
  ASSERT_GE(all.size(), 54u);  // the exact catalogue is the registry test's
  EXPECT_EQ(all[0], "#\tname\tcategory\tspeed weight\trelative weight\tglobal weight\tdefault");
  // With the header gone, index i holds the benchmark numbered i + 1.
  all.erase(all.begin());
  EXPECT_EQ(all[0], "1\tFragmentation Test\tSingle Thread ReallocMem\t0.2\t1\t1.14 %\tyes");
  EXPECT_EQ(all[33], "34\tOrvelDB with 1 thread(s)\tMulti-threaded ReallocMem\t0.5\t0.5\t1.1 %\tyes");
  EXPECT_EQ(all[46], "47\tUsage Replay Benchmark\tSingle Thread Replay\t0.5\t1\t6.67 %\tno");
  EXPECT_EQ(all[47], "48\tProducer/consumer cross-thread free\tMulti-threaded cross-thread free\t0.6\t1\t4.67 %\tno");
  EXPECT_EQ(all[49], "50\tRemote free of large blocks\tMulti-threaded cross-thread free\t0.5\t1\t4.67 %\tno");
  EXPECT_EQ(all[52], "53\tServer pool\tMulti-threaded cross-thread free\t0.6\t1\t4.67 %\tno");
}

TEST(Console, UnknownNamesAndOptionsAreErrors) {
  TChildResult r = RunChild({ManagerExecutable("glibc"), "--run", "No such benchmark"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_NE(r.Stderr.find("Unknown benchmark 'No such benchmark'"), std::string::npos) << r.Stderr;
  EXPECT_EQ(RunChild({ManagerExecutable("glibc"), "--no-such-option"}).ExitCode, 2);
  EXPECT_EQ(RunChild({ManagerExecutable("glibc"), "--run"}).ExitCode, 2);
  for (const char* option : {"--help", "--version"}) {
    r = RunChild({ManagerExecutable("glibc"), option, "extra"});
    EXPECT_EQ(r.ExitCode, 2) << option;
    EXPECT_EQ(r.Stderr, std::string(option) + " takes no arguments\n") << option;
  }
}

TEST(Console, MalformedBudgetIsAClearError) {
  // The budget is parsed even for --version, and a bad value ends with 3, the code of a failed
  // start-up check, not with the 2 of a usage error.
  TChildResult r = RunChild({ManagerExecutable("glibc"), "--version"}, {"QUILLBAR_ADDRESS_SPACE=lots"});
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_NE(r.Stderr.find("QUILLBAR_ADDRESS_SPACE"), std::string::npos) << r.Stderr;
}
