// The format check and the measures of quillbar-logstat on hand-made logs.
#include <gtest/gtest.h>

#include "LogStats.h"

using quillbar::recorder::analyseLog;
using quillbar::recorder::LogStats;
using quillbar::recorder::Record;

namespace {

std::vector<unsigned char> bytesOf(const std::vector<Record> &records, size_t extraBytes = 0) {
  std::vector<unsigned char> out;
  auto put = [&out](int32_t v) {
    for (int i = 0; i < 4; i++) out.push_back((unsigned char)((uint32_t)v >> (8 * i)));
  };
  for (const Record &r : records) {
    put(r.oldIndex);
    put(r.size);
    put(r.newIndex);
  }
  out.insert(out.end(), extraBytes, 0x7f);
  return out;
}

struct FormatCase {
  const char *name;
  std::vector<Record> records;
  size_t extraBytes;
  const char *error;  // nullptr: inside the format
};

void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }

class LogFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LogFormat, ChecksIndexesAndSizes) {
  const FormatCase &c = GetParam();
  LogStats s = analyseLog(bytesOf(c.records, c.extraBytes));
  EXPECT_EQ(s.error, c.error ? c.error : "");
  EXPECT_EQ(s.records, c.records.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogFormat,
    ::testing::Values(
        FormatCase{"AllocReallocFree", {{1, 10, 0}, {0, 20, 0}, {0, 0, -1}}, 0, nullptr},
        FormatCase{"TrailingPieceIgnored", {{1, 10, 0}, {0, 0, -1}}, 11, nullptr},
        FormatCase{"FreeOfNullSlotIsInside", {{1, 0, -1}, {1, 5, 0}}, 0, nullptr},
        FormatCase{"SlotAtRecordCount", {{1, 10, 0}, {0, 10, 2}}, 0, "record 1: slot 2 outside 0..1"},
        FormatCase{"NegativeFree", {{1, 10, 0}, {-3, 0, -1}}, 0, "record 1: free of slot -3 outside 0..1"},
        FormatCase{"AllocOldIndexOutside", {{5, 10, 0}, {0, 0, -1}}, 0, "record 0: OldIndex 5 outside 0..1"},
        FormatCase{"ZeroSizeAlloc", {{1, 0, 0}, {0, 0, -1}}, 0, "record 0: size 0 below 1"},
        FormatCase{"NegativeSizeRealloc", {{1, 4, 0}, {0, -2, 0}}, 0, "record 1: size -2 below 1"}),
    [](const ::testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.name); });

TEST(LogStats, PeakFollowsReplaySemantics) {
  // slot 0: 100, slot 1: 50, slot 0 grows to 300 (peak 350), slot 1 freed,
  // slot 1 gets 10, slot 1 overwritten by 1000 without a free (peak 1310).
  LogStats s =
      analyseLog(bytesOf({{1, 100, 0}, {0, 50, 1}, {0, 300, 0}, {1, 0, -1}, {0, 10, 1}, {0, 1000, 1}, {0, 0, -1}}));
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.records, 7u);
  EXPECT_EQ(s.allocs, 4u);
  EXPECT_EQ(s.reallocs, 1u);
  EXPECT_EQ(s.frees, 2u);
  EXPECT_EQ(s.slotsUsed, 2u);
  EXPECT_EQ(s.peakLiveBytes, 1310u);
}

TEST(LogStats, ReallocOfNullSlotCountsItsSize) {
  LogStats s = analyseLog(bytesOf({{1, 7, 1}, {0, 9, 0}}));
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.reallocs, 2u);
  EXPECT_EQ(s.peakLiveBytes, 16u);
}

}  // namespace
