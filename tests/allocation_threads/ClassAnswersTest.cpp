// The class-level answers of the three thread-stress benchmarks, their places in the
// registry, and instances that can run.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "benchmarks/allocation/StringThreadTestUnit.h"
#include "benchmarks/allocation/WildThreadsBenchmarkUnit.h"
#include "tests/support/TestSupport.h"

// One benchmark class and the answers expected of it. Class is kept as a function pointer, so
// building the table of cases does not call it; the test body does.
struct TClassRow {
  const TBenchmarkClass& (*Class)();
  const char* Name;
  const char* Description;
  double SpeedWeight;
  TBenchmarkCategory Category;
};

// GoogleTest finds this overload by argument type and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const TClassRow& row, std::ostream* os) { *os << row.Name; }

class ThreadClass : public testing::TestWithParam<TClassRow> {};

TEST_P(ThreadClass, AnswersRegistrationAndInstance) {
  const TClassRow& row = GetParam();
  // The 1.0 is the same for the three rows, which is why TClassRow has no field for it.
  ExpectClassAnswers({&row.Class(), row.Name, row.Description, row.SpeedWeight, 1.0, row.Category});
}

INSTANTIATE_TEST_SUITE_P(
    All, ThreadClass,
    testing::Values(
        TClassRow{&TStringThreadTest::Class, "StringThreadTest",
                  "A benchmark that does string manipulations concurrently in 8 different threads", 0.8,
                  bmMultiThreadRealloc},
        TClassRow{&TManyThreadsTest::Class, "ManyShortLivedThreads",
                  "A benchmark that has many temporary threads, each doing a little string processing. This test "
                  "exposes possible multithreading issues in a memory manager and large per-thread memory "
                  "requirements.",
                  0.8, bmMultiThreadRealloc},
        TClassRow{&TWildThreads::Class, "Transient threaded objects",
                  "A benchmark that tests many short-lived threads with many transient small objects. For "
                  "meaningful results, do not run this benchmark in the debugger. Benchmark submitted by Lucan "
                  "Morrow.",
                  0.5, bmMultiThreadAllocAndFree}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, and the names
      // must be unique within the suite. "Transient threaded objects" becomes
      // "Transient_threaded_objects", while the other two pass unchanged.
      std::string name = info.param.Name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });
