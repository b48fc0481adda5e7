#include "framework/UsageTimeline.h"

#include <new>

#include "platform/PrivateMemory.h"

namespace {

TUsageTimeline* activeTimeline = nullptr;

// Each thread's own count of the samples offered, for the rate after a halving.
thread_local std::uint64_t samplesOffered = 0;

}  // namespace

namespace {

std::size_t EvenCapacity(std::size_t capacity) { return capacity < 2 ? 2 : capacity & ~std::size_t{1}; }

}  // namespace

TUsageTimeline::TUsageTimeline(std::size_t capacity)
    : samples_(static_cast<TUsageSample*>(MapPrivateMemory(EvenCapacity(capacity) * sizeof(TUsageSample)))),
      capacity_(EvenCapacity(capacity)) {
  // The zeroed pages already hold empty slots; the objects begin their life here.
  for (std::size_t i = 0; i < capacity_; ++i) new (&samples_[i]) TUsageSample{{0}, 0, 0};
}

TUsageTimeline::~TUsageTimeline() { UnmapPrivateMemory(samples_, capacity_ * sizeof(TUsageSample)); }

void TUsageTimeline::Reset() {
  const std::size_t used = Count();
  for (std::size_t i = 0; i < used; ++i) samples_[i].Tsc.store(0, std::memory_order_relaxed);
  stride_.store(1, std::memory_order_relaxed);
  kept_.store(0, std::memory_order_release);
}

void TUsageTimeline::Append(std::uint64_t tsc, std::int32_t addressSpaceKB, std::int32_t residentKB) noexcept {
  const std::uint64_t stride = stride_.load(std::memory_order_acquire);
  if ((samplesOffered++ & (stride - 1)) != 0) return;
  const std::size_t slot = kept_.fetch_add(1, std::memory_order_acq_rel);
  // Beyond the end while the buffer is being halved: this sample is left out.
  if (slot >= capacity_) return;
  TUsageSample& sample = samples_[slot];
  sample.AddressSpaceKB = addressSpaceKB;
  sample.ResidentKB = residentKB;
  sample.Tsc.store(tsc != 0 ? tsc : 1, std::memory_order_release);
  if (slot + 1 == capacity_) Halve();
}

// Run by the thread that filled the last slot. The other threads that took a slot
// finish their few stores; those that come now find no slot and skip their sample.
void TUsageTimeline::Halve() noexcept {
  for (std::size_t i = 0; i < capacity_; ++i)
    while (samples_[i].Tsc.load(std::memory_order_acquire) == 0) {
    }
  const std::size_t half = capacity_ / 2;
  for (std::size_t i = 0; i < half; ++i) {
    const TUsageSample& from = samples_[2 * i];
    samples_[i].AddressSpaceKB = from.AddressSpaceKB;
    samples_[i].ResidentKB = from.ResidentKB;
    samples_[i].Tsc.store(from.Tsc.load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
  for (std::size_t i = half; i < capacity_; ++i) samples_[i].Tsc.store(0, std::memory_order_relaxed);
  stride_.store(stride_.load(std::memory_order_relaxed) * 2, std::memory_order_release);
  kept_.store(half, std::memory_order_release);
}

std::size_t TUsageTimeline::Count() const {
  const std::size_t kept = kept_.load(std::memory_order_acquire);
  return kept < capacity_ ? kept : capacity_;
}

TUsageTimeline* ActiveUsageTimeline() { return activeTimeline; }

void PrepareUsageTimeline(std::size_t capacity) {
  // Static storage: the timeline itself takes nothing from the memory manager either.
  static TUsageTimeline timeline(capacity);
  activeTimeline = &timeline;
}

TUsageTimelinePoints TimelinePoints(const TUsageTimeline& timeline, std::uint64_t tscStart, std::uint64_t tscEnd,
                                    std::int64_t nsStart, std::int64_t nsEnd) {
  const double msPerTick =
      tscEnd > tscStart ? static_cast<double>(nsEnd - nsStart) / 1e6 / static_cast<double>(tscEnd - tscStart) : 0;
  TUsageTimelinePoints points;
  points.reserve(timeline.Count());
  for (std::size_t i = 0; i < timeline.Count(); ++i) {
    const TUsageSample& s = timeline.Sample(i);
    const std::uint64_t tsc = s.Tsc.load(std::memory_order_relaxed);
    const double ms = tsc > tscStart ? static_cast<double>(tsc - tscStart) * msPerTick : 0;
    points.push_back({ms, s.AddressSpaceKB, s.ResidentKB});
  }
  return points;
}
