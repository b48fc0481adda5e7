// The time of single heap calls: a log-linear histogram of time-stamp counter ticks
// (exact below 256 ticks, then 128 buckets per power of two, so every value keeps
// better than 1 % of itself, up to 2^36 ticks, over 10 s on any counter up to 6 GHz),
// and the percentile ladder of a run, in nanoseconds, as a latency run reports it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class TLatencyHistogram {
 public:
  static constexpr unsigned SubBucketBits = 7;
  static constexpr std::size_t BucketCount = 3840;  // up to 2^36 ticks; beyond, the last bucket
  static constexpr std::size_t BucketOf(std::uint64_t ticks) {
    const unsigned shift = 56 - static_cast<unsigned>(__builtin_clzll(ticks | 255));
    const std::size_t bucket = (std::size_t{shift} << SubBucketBits) + static_cast<std::size_t>(ticks >> shift);
    return bucket < BucketCount ? bucket : BucketCount - 1;
  }
  // The smallest and the largest tick count of a bucket.
  static constexpr std::uint64_t BucketLow(std::size_t bucket) {
    if (bucket < 256) return bucket;
    const unsigned shift = static_cast<unsigned>(bucket >> SubBucketBits) - 1;
    return ((bucket & 127) + 128) << shift;
  }
  static constexpr std::uint64_t BucketHigh(std::size_t bucket) {
    if (bucket < 256) return bucket;
    const unsigned shift = static_cast<unsigned>(bucket >> SubBucketBits) - 1;
    return BucketLow(bucket) + (std::uint64_t{1} << shift) - 1;
  }

  // One call from the thread that owns the histogram: no lock, no allocation.
  void Record(std::uint64_t ticks) noexcept {
    ++counts_[BucketOf(ticks)];
    if (ticks > max_) max_ = ticks;
  }
  // One call into a histogram that several threads share.
  void RecordShared(std::uint64_t ticks) noexcept;

  void Clear();
  void Add(const TLatencyHistogram& other);
  std::uint64_t Count() const;
  std::uint64_t Max() const { return max_; }
  // The time of the call at rank ⌊p·N⌋ + 1 from the fastest (p in millionths), so that
  // p·N calls are at most as slow: the highest value of its bucket, never above the
  // slowest call; 0 for an empty histogram.
  std::uint64_t PercentileTicks(std::uint32_t millionths) const;

 private:
  std::array<std::uint64_t, BucketCount> counts_{};
  std::uint64_t max_ = 0;
};

// The ladder the reports show: p50, p90, p99, p99.9, p99.99 and the slowest call.
constexpr std::array<std::uint32_t, 6> LadderMillionths = {500000, 900000, 990000, 999000, 999900, 1000000};
constexpr std::array<const char*, 6> LadderNames = {"p50", "p90", "p99", "p99.9", "p99.99", "max"};

struct TLatencyLadder {
  std::uint64_t Count = 0;
  std::array<double, 6> Ns{};  // at LadderMillionths
};

// The call kinds a run reports, and all of them together.
enum class TLatencyKind { Allocate, Free, Resize, All };
constexpr std::size_t LatencyKindCount = 4;
constexpr std::array<const char*, LatencyKindCount> LatencyKindNames = {"allocate", "free", "resize", "all"};

// What a latency run measured: every timed call's ladder by kind, one call in Every
// timed, the counter's rate and the cost of two back-to-back counter reads, which is
// the least any call can show.
struct TLatencyFigures {
  std::uint32_t Every = 1;
  double TicksPerNs = 0;
  double FloorNs = 0;
  std::array<TLatencyLadder, LatencyKindCount> Kinds{};
  const TLatencyLadder& Of(TLatencyKind kind) const { return Kinds[static_cast<std::size_t>(kind)]; }
};

TLatencyLadder LadderOf(const TLatencyHistogram& histogram, double ticksPerNs);

// One line of text without a line feed, and back; nothing for a line that is not one.
std::string FormatLatencyFigures(const TLatencyFigures& figures);
std::optional<TLatencyFigures> ParseLatencyFigures(const std::string& text);
