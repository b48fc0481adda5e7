/*
 * Gathers tick counts in buckets, reads percentiles from them and carries the finished figures
 * through one line of text. Only RecordShared updates atomically; the other methods use plain
 * reads and writes, so recording must have stopped before they run. The formatter and the parser
 * go through the same fields in the same order, and a change to one needs the same change in the
 * other.
 */
#include "framework/LatencyHistogram.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <sstream>

void TLatencyHistogram::RecordShared(std::uint64_t ticks) noexcept {
  std::atomic_ref<std::uint64_t>(counts_[BucketOf(ticks)]).fetch_add(1, std::memory_order_relaxed);
  std::atomic_ref<std::uint64_t> max(max_);
  std::uint64_t seen = max.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop ends once this value is stored or another thread
  // has stored one at least as high.
  while (ticks > seen && !max.compare_exchange_weak(seen, ticks, std::memory_order_relaxed)) {
  }
}

void TLatencyHistogram::Clear() {
  counts_.fill(0);
  max_ = 0;
}

void TLatencyHistogram::Add(const TLatencyHistogram& other) {
  for (std::size_t i = 0; i < BucketCount; ++i) counts_[i] += other.counts_[i];
  if (other.max_ > max_) max_ = other.max_;
}

std::uint64_t TLatencyHistogram::Count() const {
  std::uint64_t count = 0;
  for (const std::uint64_t c : counts_) count += c;
  return count;
}

std::uint64_t TLatencyHistogram::PercentileTicks(std::uint32_t millionths) const {
  const std::uint64_t count = Count();
  if (count == 0) return 0;
  // Whole numbers, so that p99 of 10,000 calls is the 9,901st and never the 9,900th.
  const unsigned __int128 below = static_cast<unsigned __int128>(count) * millionths / 1000000;
  // For 3 calls at p50, below is 1 and the rank 2, the middle call. At 1000000 below equals count,
  // and the cap keeps the rank on the slowest call.
  const std::uint64_t rank = below >= count ? count : static_cast<std::uint64_t>(below) + 1;
  std::uint64_t seen = 0;
  // A lone call of 300 ticks lies in the bucket from 300 to 301 and is reported as 300, the
  // maximum, not as the bucket's top.
  for (std::size_t i = 0; i < BucketCount; ++i) {
    seen += counts_[i];
    // The last bucket also holds every longer call: its value is the slowest.
    if (seen >= rank) return BucketHigh(i) < max_ && i + 1 < BucketCount ? BucketHigh(i) : max_;
  }
  return max_;
}

TLatencyLadder LadderOf(const TLatencyHistogram& histogram, double ticksPerNs) {
  TLatencyLadder ladder;
  ladder.Count = histogram.Count();
  // A rate of 0 gives zeros instead of a division by zero.
  for (std::size_t i = 0; i < LadderMillionths.size(); ++i)
    ladder.Ns[i] = ticksPerNs > 0 ? static_cast<double>(histogram.PercentileTicks(LadderMillionths[i])) / ticksPerNs : 0;
  return ladder;
}

std::string FormatLatencyFigures(const TLatencyFigures& figures) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%" PRIu32 " %.9g %.3f", figures.Every, figures.TicksPerNs, figures.FloorNs);
  std::string text = buffer;
  for (const TLatencyLadder& ladder : figures.Kinds) {
    std::snprintf(buffer, sizeof buffer, " %" PRIu64, ladder.Count);
    text += buffer;
    for (const double ns : ladder.Ns) {
      std::snprintf(buffer, sizeof buffer, " %.3f", ns);
      text += buffer;
    }
  }
  return text;
}

std::optional<TLatencyFigures> ParseLatencyFigures(const std::string& text) {
  std::istringstream fields(text);
  // A stream starts with the global locale, which may use another decimal mark.
  fields.imbue(std::locale::classic());
  TLatencyFigures figures;
  if (!(fields >> figures.Every >> figures.TicksPerNs >> figures.FloorNs)) return std::nullopt;
  for (TLatencyLadder& ladder : figures.Kinds) {
    if (!(fields >> ladder.Count)) return std::nullopt;
    for (double& ns : ladder.Ns)
      if (!(fields >> ns)) return std::nullopt;
  }
  std::string rest;
  // Trailing white space is accepted, one more word is not.
  if (fields >> rest) return std::nullopt;
  return figures;
}
