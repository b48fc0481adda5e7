// Memory over time: every usage sample of a benchmark run, kept in a buffer that the
// harness maps before the start-up usage is sampled, so that neither the buffer nor
// the samples are in the run's figures and no sample calls the memory manager.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// One sample as UpdatePeakUsage takes it: the time-stamp counter, and the address
// space and resident set above their baselines, KB.
struct TUsageSample {
  std::atomic<std::uint64_t> Tsc;  // 0 while the slot is empty
  std::int32_t AddressSpaceKB;
  std::int32_t ResidentKB;
};

// A sample of a finished run on the parent's side: milliseconds from the start of
// the timed span.
struct TTimelinePoint {
  double Ms;
  std::int32_t AddressSpaceKB;
  std::int32_t ResidentKB;
};
using TUsageTimelinePoints = std::vector<TTimelinePoint>;

// A bounded buffer of samples appended from any thread without a lock. When it is
// full, every second sample is kept and from then on only every second sample of
// each thread is taken, so a run of any length keeps at most Capacity samples, evenly
// spread over its time.
class TUsageTimeline {
 public:
  // 4 MiB: enough for a smooth plot, cheap to map at every child's start.
  static constexpr std::size_t DefaultCapacity = std::size_t{1} << 18;

  // Maps the buffer outside the memory manager (an even capacity of at least 2).
  explicit TUsageTimeline(std::size_t capacity = DefaultCapacity);
  ~TUsageTimeline();
  TUsageTimeline(const TUsageTimeline&) = delete;
  TUsageTimeline& operator=(const TUsageTimeline&) = delete;

  // Empties the buffer before a run; no thread may append meanwhile.
  void Reset();
  // Takes one sample, or skips it at the current rate. No allocation, no lock.
  void Append(std::uint64_t tsc, std::int32_t addressSpaceKB, std::int32_t residentKB) noexcept;

  // After the run, when no thread appends any more.
  std::size_t Count() const;
  const TUsageSample& Sample(std::size_t index) const { return samples_[index]; }
  std::size_t Capacity() const { return capacity_; }
  // 1, then 2, 4, ... after every halving.
  std::uint64_t Stride() const { return stride_.load(std::memory_order_relaxed); }

 private:
  void Halve() noexcept;

  TUsageSample* samples_;
  std::size_t capacity_;
  std::atomic<std::uint64_t> stride_{1};
  std::atomic<std::size_t> kept_{0};
};

// The timeline of this process's runs, or null where none was prepared.
TUsageTimeline* ActiveUsageTimeline();
// Makes the process's timeline; called by the start-up steps before the usage
// baselines are sampled. A second call keeps the first timeline.
void PrepareUsageTimeline(std::size_t capacity = TUsageTimeline::DefaultCapacity);

// The samples of the timeline as points in milliseconds from the span's start, given
// the time-stamp counter and the clock (ns) read at both ends of the span.
TUsageTimelinePoints TimelinePoints(const TUsageTimeline& timeline, std::uint64_t tscStart, std::uint64_t tscEnd,
                                    std::int64_t nsStart, std::int64_t nsEnd);
