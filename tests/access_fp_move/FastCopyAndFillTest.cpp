// The copy and fill routines against a copy through a temporary buffer and a plain
// fill: every count to 4200 with every pair of misalignments, apart and overlapping
// both ways; the fill's exact extent; the streaming threshold from the cache size and
// the large copies with and without streaming stores.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "benchmarks/access/FastCopyAndFill.h"
#include "platform/Processor.h"

namespace {

// A buffer of random bytes, 64-byte aligned, and a pristine copy to compare with.
class TPatternBuffer {
 public:
  explicit TPatternBuffer(std::size_t size) : size_(size), storage_(size + 64), pattern_(size) {
    std::mt19937 generator(12345);
    for (auto& byte : pattern_) byte = static_cast<unsigned char>(generator());
    data_ = storage_.data() + (64 - reinterpret_cast<std::uintptr_t>(storage_.data()) % 64) % 64;
    std::memcpy(data_, pattern_.data(), size_);
  }
  unsigned char* At(std::size_t offset) { return data_ + offset; }
  const unsigned char* Pattern(std::size_t offset) const { return pattern_.data() + offset; }
  // Whether bytes [from, to) still hold the pattern.
  bool Untouched(std::size_t from, std::size_t to) const {
    return std::memcmp(data_ + from, pattern_.data() + from, to - from) == 0;
  }
  void Restore(std::size_t from, std::size_t to) { std::memcpy(data_ + from, pattern_.data() + from, to - from); }

 private:
  std::size_t size_;
  std::vector<unsigned char> storage_;
  std::vector<unsigned char> pattern_;
  unsigned char* data_;
};

constexpr std::size_t Guard = 64;

// Source and destination offsets of one layout, before the misalignments are added.
struct TLayout {
  const char* Name;
  std::size_t Source;
  std::size_t Destination;
};

constexpr NativeInt LargestCount = 4200;
constexpr std::size_t Apart = 4352;  // more than the largest count plus a misalignment

const TLayout Layouts[] = {
    {"apart, destination above", Guard, Guard + Apart},
    {"apart, destination below", Guard + Apart, Guard},
    {"within 15 bytes either way", Guard, Guard},
    {"destination 48 bytes below", Guard + 48, Guard},
    {"destination 48 bytes above", Guard, Guard + 48},
};

// Copies count bytes and checks the result against the pattern; restores the buffer.
// Returns the failure, or "" when the copy was right.
std::string CheckedMove(TPatternBuffer& buffer, std::size_t source, std::size_t destination, NativeInt count) {
  MoveSSE(buffer.At(source), buffer.At(destination), count);
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  std::string failure;
  if (std::memcmp(buffer.At(destination), buffer.Pattern(source), n) != 0)
    failure = "wrong bytes copied";
  else if (!buffer.Untouched(destination - Guard, destination) ||
           !buffer.Untouched(destination + n, destination + n + Guard))
    failure = "bytes outside the destination changed";
  buffer.Restore(destination - Guard, destination + n + Guard);
  return failure;
}

struct TCountRange {
  NativeInt From;
  NativeInt To;  // inclusive
};

void PrintTo(const TCountRange& range, std::ostream* os) { *os << range.From << "-" << range.To; }

class MoveSSEMatchesABufferedCopy : public testing::TestWithParam<TCountRange> {};

std::vector<TCountRange> CountRanges() {
  std::vector<TCountRange> ranges;
  for (NativeInt from = 0; from <= LargestCount; from += 300) ranges.push_back({from, std::min(from + 299, LargestCount)});
  return ranges;
}

}  // namespace

TEST_P(MoveSSEMatchesABufferedCopy, EveryMisalignmentApartAndOverlapping) {
  TPatternBuffer buffer(2 * Guard + 2 * Apart + LargestCount);
  for (NativeInt count = GetParam().From; count <= GetParam().To; ++count)
    for (const TLayout& layout : Layouts)
      for (std::size_t sourceOffset = 0; sourceOffset < 16; ++sourceOffset)
        for (std::size_t destinationOffset = 0; destinationOffset < 16; ++destinationOffset) {
          const std::size_t source = layout.Source + sourceOffset;
          const std::size_t destination = layout.Destination + destinationOffset;
          const std::string failure = CheckedMove(buffer, source, destination, count);
          // One report is enough: the buffer may be spoilt beyond the guards.
          ASSERT_EQ(failure, "") << layout.Name << ", count " << count << ", source misaligned by "
                                 << sourceOffset << ", destination by " << destinationOffset;
        }
}

INSTANTIATE_TEST_SUITE_P(Counts, MoveSSEMatchesABufferedCopy, testing::ValuesIn(CountRanges()),
                         [](const auto& info) {
                           return std::to_string(info.param.From) + "_" + std::to_string(info.param.To);
                         });

TEST(MoveSSE, NothingChangesForNoBytesOrTheSameAddress) {
  TPatternBuffer buffer(512);
  for (const NativeInt count : {NativeInt{0}, NativeInt{-1}, NativeInt{-100}}) {
    MoveSSE(buffer.At(100), buffer.At(300), count);
    EXPECT_TRUE(buffer.Untouched(0, 512)) << count;
  }
  for (const NativeInt count : {1, 37, 200}) {
    MoveSSE(buffer.At(100), buffer.At(100), count);
    EXPECT_TRUE(buffer.Untouched(0, 512)) << count;
  }
}

TEST(MoveSSE, ThirtySevenBytesToTenBytesAbove) {
  TPatternBuffer buffer(256);
  EXPECT_EQ(CheckedMove(buffer, 100, 110, 37), "");
  // The same by hand: the destination holds the source as it was.
  unsigned char expected[37];
  std::memcpy(expected, buffer.At(100), 37);
  MoveSSE(buffer.At(100), buffer.At(110), 37);
  EXPECT_EQ(std::memcmp(buffer.At(110), expected, 37), 0);
  EXPECT_TRUE(buffer.Untouched(0, 110));
  EXPECT_TRUE(buffer.Untouched(147, 256));
}

// ---- the streaming threshold ----

namespace {

// Puts back the threshold that start-up set.
struct TThresholdGuard {
  ~TThresholdGuard() { SetStreamingThreshold(SecondLevelCacheKB()); }
};

}  // namespace

TEST(StreamingThreshold, StartUpSetsItFromTheSecondLevelCache) {
  EXPECT_EQ(StreamingThreshold(), -static_cast<NativeInt>(SecondLevelCacheKB() / 16 * 1024));
}

TEST(StreamingThreshold, SecondLevelCacheSizeAgreesWithTheCLibrary) {
  const long bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
  if (bytes <= 0) GTEST_SKIP() << "the C library does not know the cache size";
  EXPECT_EQ(SecondLevelCacheKB(), static_cast<std::uint32_t>(bytes / 1024));
}

struct TThresholdRow {
  std::uint32_t L2KB;
  NativeInt Threshold;
};

void PrintTo(const TThresholdRow& row, std::ostream* os) { *os << "L2 " << row.L2KB << " KB"; }

class StreamingThresholdFromCache : public testing::TestWithParam<TThresholdRow> {};

TEST_P(StreamingThresholdFromCache, IsMinusTheSixteenthInKB) {
  TThresholdGuard guard;
  SetStreamingThreshold(GetParam().L2KB);
  EXPECT_EQ(StreamingThreshold(), GetParam().Threshold);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StreamingThresholdFromCache,
                         testing::Values(TThresholdRow{0, 0}, TThresholdRow{15, 0}, TThresholdRow{16, -1024},
                                         TThresholdRow{24, -1024}, TThresholdRow{512, -32768},
                                         TThresholdRow{7680, -491520}));

struct TStreamingRow {
  std::uint32_t L2KB;
  NativeInt BlockBytes;
  bool Streaming;
};

void PrintTo(const TStreamingRow& row, std::ostream* os) {
  *os << "L2 " << row.L2KB << " KB, " << row.BlockBytes << " bytes";
}

class StreamingStores : public testing::TestWithParam<TStreamingRow> {};

TEST_P(StreamingStores, AboveHalfTheCache) {
  TThresholdGuard guard;
  SetStreamingThreshold(GetParam().L2KB);
  EXPECT_EQ(UsesStreamingStores(GetParam().BlockBytes), GetParam().Streaming);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StreamingStores,
    testing::Values(TStreamingRow{512, 1920, false}, TStreamingRow{512, 262144, false},
                    TStreamingRow{512, 262144 + 128, true}, TStreamingRow{512, 1024000, true},
                    // Without a known cache every copy of 2048 bytes or more streams: its
                    // blocks cover at least 1920 bytes.
                    TStreamingRow{0, 1920, true}, TStreamingRow{0, 128, true}, TStreamingRow{0, 0, false},
                    TStreamingRow{1024, 524288, false}, TStreamingRow{1024, 524288 + 128, true}));

namespace {

struct TLargeCopy {
  NativeInt Count;
  std::size_t Source;
  std::size_t Destination;
};

// Large forward copies: apart with every kind of misalignment, and overlapping with
// the destination a little below the source.
const TLargeCopy LargeCopies[] = {
    {2048, 64, 400000},         {2049, 67, 400000},          {4095, 64, 400005},
    {262160, 64, 400000},       {262160, 73, 400009},        {300007, 80, 400003},
    {300007, 65, 64},           {300007, 80, 64},            {300000, 64 + 100, 64},
    {1024000, 64, 1100000},     {1024000, 64 + 1, 1100000 + 14},
};

}  // namespace

TEST(MoveSSE, LargeCopiesAreRightWithAndWithoutStreamingStores) {
  TThresholdGuard guard;
  TPatternBuffer buffer(2200000);
  // No cache known: every block part streams; a huge cache: none does.
  for (const std::uint32_t l2KB : {0u, 1u << 20}) {
    SetStreamingThreshold(l2KB);
    for (const TLargeCopy& copy : LargeCopies)
      EXPECT_EQ(CheckedMove(buffer, copy.Source, copy.Destination, copy.Count), "")
          << "L2 " << l2KB << " KB, count " << copy.Count << " from " << copy.Source << " to " << copy.Destination;
  }
}

// ---- FillCharSSE ----

namespace {

// Fills count bytes at offset and checks that exactly those bytes hold the value;
// restores the buffer. Returns the failure, or "".
std::string CheckedFill(TPatternBuffer& buffer, std::size_t offset, NativeInt count, std::uint8_t value) {
  FillCharSSE(buffer.At(offset), count, value);
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  std::string failure;
  for (std::size_t i = 0; i < n && failure.empty(); ++i)
    if (*buffer.At(offset + i) != value) failure = "byte " + std::to_string(i) + " not filled";
  if (failure.empty() && (!buffer.Untouched(offset - Guard, offset) || !buffer.Untouched(offset + n, offset + n + Guard)))
    failure = "bytes outside the range changed";
  buffer.Restore(offset - Guard, offset + n + Guard);
  return failure;
}

}  // namespace

TEST(FillCharSSE, EveryCountAndAlignmentFillsExactlyItsRange) {
  TPatternBuffer buffer(2 * Guard + 70000);
  std::vector<NativeInt> counts;
  for (NativeInt count = -2; count <= 600; ++count) counts.push_back(count);
  for (const NativeInt count : {4096, 4111, 65536 + 3}) counts.push_back(count);
  for (const NativeInt count : counts)
    for (std::size_t misalignment = 0; misalignment < 16; ++misalignment) {
      const auto value = static_cast<std::uint8_t>(count * 7 + 1);
      ASSERT_EQ(CheckedFill(buffer, Guard + misalignment, count, value), "")
          << "count " << count << ", misaligned by " << misalignment;
    }
}

struct TFillRow {
  NativeInt Count;
  std::size_t Misalignment;
};

void PrintTo(const TFillRow& row, std::ostream* os) { *os << row.Count << " at +" << row.Misalignment; }

class FillCharSSEEdge : public testing::TestWithParam<TFillRow> {};

TEST_P(FillCharSSEEdge, WritesExactlyCountBytes) {
  TPatternBuffer buffer(256);
  const std::size_t offset = 64 + GetParam().Misalignment;
  FillCharSSE(buffer.At(offset), GetParam().Count, 0x41);
  const auto n = static_cast<std::size_t>(GetParam().Count);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.At(offset)), n), std::string(n, 'A'));
  EXPECT_TRUE(buffer.Untouched(0, offset));
  EXPECT_TRUE(buffer.Untouched(offset + n, 256));
}

INSTANTIATE_TEST_SUITE_P(Counts, FillCharSSEEdge,
                         testing::Values(TFillRow{15, 0}, TFillRow{15, 3}, TFillRow{16, 0}, TFillRow{16, 9},
                                         TFillRow{17, 0}, TFillRow{1, 0}, TFillRow{2, 5}));
