// The clock-rate cache: alone in its test program, so the first call here measures.
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "sysinfo/SystemInfoUnit.h"

namespace {

std::int64_t Elapsed(std::string& line) {
  const std::int64_t start = QueryPerformanceCounter();
  line = ProcessorDescription();
  return QueryPerformanceCounter() - start;
}

}  // namespace

TEST(ClockRate, MeasuredOnceThenTheSecondCallReturnsAtOnce) {
  std::string first, second;
  const std::int64_t firstTime = Elapsed(first);
  const std::int64_t secondTime = Elapsed(second);
  // Half a second and a quarter second of busy waiting, by construction.
  EXPECT_GE(firstTime, PerformanceFrequency * 3 / 4);
  EXPECT_LT(secondTime * 10, firstTime);
  EXPECT_EQ(second, first);
  const double rate = MeasureClockRate();
  EXPECT_EQ(MeasureClockRate(), rate);
  EXPECT_GT(rate, 0);
}
