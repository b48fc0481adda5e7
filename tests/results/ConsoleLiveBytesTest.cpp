// --live-bytes run as a real executable copied into a scratch folder: it counts a
// benchmark once, keeps the figure beside the results file and reads it back after.
#include <gtest/gtest.h>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/LiveBytesFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(ConsoleLiveBytes, CountsOnceAndKeepsTheFigureBesideTheResults) {
  TScratchFolder folder;
  const std::string copy = folder.CopyExecutable(ManagerExecutable("glibc"));
  const TChildResult first = RunChild({copy, "--live-bytes", "Fragmentation Test"}, {}, folder.Path());
  ASSERT_EQ(first.ExitCode, 0) << first.Stderr;
  EXPECT_NE(first.Stdout.find("Counting the live bytes of Fragmentation Test (1 run)..."), std::string::npos);
  const std::string file = folder.File(std::string("LiveBytes_") + CompilerName + ".csv");
  ASSERT_TRUE(FileExists(file));
  const TChildResult second = RunChild({copy, "--live-bytes", "Fragmentation Test"}, {}, folder.Path());
  EXPECT_EQ(second.Stdout.find("Counting"), std::string::npos) << second.Stdout;
  EXPECT_NE(second.Stdout.find("Fragmentation Test: peak live "), std::string::npos) << second.Stdout;
  EXPECT_EQ(first.Stdout.substr(first.Stdout.find('\n') + 1), second.Stdout);
  const TChildResult unknown = RunChild({copy, "--live-bytes", "No such bench"}, {}, folder.Path());
  EXPECT_EQ(unknown.ExitCode, 2);
  EXPECT_NE(unknown.Stderr.find("Unknown benchmark 'No such bench'"), std::string::npos);
}

}  // namespace
