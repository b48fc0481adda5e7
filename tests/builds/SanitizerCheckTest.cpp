// The start-up check of a sanitizer build: the sanitizer's allocator serves the heap,
// so the check asks it, not the linked manager, and the program starts.
#include <gtest/gtest.h>

#include <string>

#include "framework/BuildNames.h"
#include "mm/MemoryManagerBinding.h"
#include "mm/SanitizerBinding.h"
#include "platform/Sanitizer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

TEST(StartupCheck, AsksTheAllocatorThatServesTheHeap) {
  if (AddressSanitizerBuild) {
    EXPECT_EQ(VerifySanitizerServesHeap(), "");
    // The linked manager's own check would refuse: glibc does not serve malloc here.
    EXPECT_NE(VerifyMemoryManagerServesHeap(), "");
  } else {
    EXPECT_EQ(VerifyMemoryManagerServesHeap(), "");
    EXPECT_EQ(VerifySanitizerServesHeap(), "the build has no sanitizer");
  }
}

TEST(StartupCheck, TheExecutableStartsAndNamesItsBuild) {
  const TChildResult r = RunChild({ManagerExecutable("glibc"), "--version"});
  EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
  EXPECT_NE(r.Stdout.find(CompilerName), std::string::npos) << r.Stdout;
  // A sanitizer build's files never mix with a real build's.
  const std::string compiler = CompilerName;
  EXPECT_EQ(compiler.find("ASan") != std::string::npos, AddressSanitizerBuild) << compiler;
}
