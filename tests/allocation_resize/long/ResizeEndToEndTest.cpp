// Every block resize benchmark run by every built executable through "--run", under
// the address-space budget of the 32-bit process the benchmarks were made for: the
// run completes and prints its result line with a non-zero MTicks, or, where the
// manager keeps the space of shrunk blocks, ends cleanly with "Out of memory".
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Files.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {


const std::vector<std::string> Benchmarks = {"Fragmentation Test",     "ReallocMem benchmark",
                                             "Block downsize",         "Small upsize benchmark",
                                             "Small downsize benchmark", "Array Upsize 1 thread"};


// The budget also keeps a manager that never gives memory back from exhausting the
// machine's memory before its address space.
const char* const Budget = "QUILLBAR_ADDRESS_SPACE=2G";

// tbbmalloc keeps a shrunk large block at its full size: the 3,000,000 large strings
// of the downsize benchmark are never given back.
bool EndsOutOfMemory(const std::string& manager, const std::string& benchmark) {
  return manager == "tbbmalloc" && benchmark == "Block downsize";
}

using TRunParam = std::tuple<std::string, std::string>;  // manager, benchmark

class ResizeBenchmarkEndToEnd : public testing::TestWithParam<TRunParam> {};

}  // namespace

TEST_P(ResizeBenchmarkEndToEnd, RunsThroughTheConsole) {
  const auto& [manager, benchmark] = GetParam();
  const TConsoleBenchmarkRun run = RunBenchmarkThroughConsole(manager, benchmark, {Budget});
  const TChildResult& r = run.Child;
  if (EndsOutOfMemory(manager, benchmark)) {
    // The benchmark's child fails; the run reports its outcome line and exits 1.
    EXPECT_EQ(run.Started, 1) << r.Stdout;
    EXPECT_EQ(r.ExitCode, 1) << r.Stdout << r.Stderr;
    EXPECT_NE(("\n" + r.Stdout).find("\n" + benchmark + ": Out of memory\n"), std::string::npos) << r.Stdout;
    EXPECT_EQ(r.Stderr, "");
    EXPECT_EQ(run.MTicks.size(), 0u) << r.Stdout;
  } else {
    ExpectOneMeasuredRun(run);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, ResizeBenchmarkEndToEnd,
                         testing::Combine(testing::ValuesIn(BuiltManagers()), testing::ValuesIn(Benchmarks)),
                         [](const testing::TestParamInfo<TRunParam>& info) {
                           return TestNameOf(std::get<0>(info.param), std::get<1>(info.param));
                         });
