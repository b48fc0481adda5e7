// Latency runs: a second entry-point table that times each heap call of the timed
// span (or one call in N, by a counter) with two reads of the time-stamp counter around
// the call into the table it wraps, and files the ticks in the calling thread's
// histograms. The histograms are mapped once, before the start-up usage is sampled,
// so that the recording path makes no manager call, takes no lock and allocates
// nothing. An ordinary run never installs the table and keeps the plain one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/LatencyHistogram.h"

class TLatencyRecorder {
 public:
  // Threads beyond the first ThreadSlots of a span share one more set of histograms,
  // with atomic counts.
  static constexpr std::size_t DefaultThreadSlots = 128;

  // Maps the histograms outside the memory manager; every: time one call in every.
  explicit TLatencyRecorder(std::uint32_t every, std::size_t threadSlots = DefaultThreadSlots);
  ~TLatencyRecorder();
  TLatencyRecorder(const TLatencyRecorder&) = delete;
  TLatencyRecorder& operator=(const TLatencyRecorder&) = delete;

  // Right before the span: empties the histograms and puts the latency table in place
  // of the table installed now, which it calls. One recorder at a time.
  void Begin();
  // Right after the span, when its threads make no more calls: puts the wrapped table
  // back, measures the counter's rate and floor, and merges every thread's histograms.
  TLatencyFigures End();
  // Puts the wrapped table back without figures, after a span that failed.
  void Abandon();

  std::uint32_t Every() const { return every_; }
  // The memory the histograms hold, whatever the number of calls.
  std::size_t MappedBytes() const { return bytes_; }

  struct TThreadHistograms;

 private:
  std::uint32_t every_;
  std::size_t slots_;
  std::size_t bytes_;
  TThreadHistograms* histograms_;  // slots_ owned ones, then the shared one
  std::uint64_t beginTsc_ = 0;
  std::int64_t beginNs_ = 0;
};

// The timing of one span: begins it with a recorder (none for an ordinary run), and
// abandons it when the span fails.
class TLatencySpan {
 public:
  explicit TLatencySpan(TLatencyRecorder* recorder) : recorder_(recorder) {
    if (recorder_ != nullptr) recorder_->Begin();
  }
  ~TLatencySpan() {
    if (recorder_ != nullptr) recorder_->Abandon();
  }
  TLatencySpan(const TLatencySpan&) = delete;
  TLatencySpan& operator=(const TLatencySpan&) = delete;
  // The figures of the span, nothing for an ordinary run.
  std::optional<TLatencyFigures> End() {
    if (recorder_ == nullptr) return std::nullopt;
    TLatencyRecorder* recorder = recorder_;
    recorder_ = nullptr;
    return recorder->End();
  }

 private:
  TLatencyRecorder* recorder_;
};

// The recorder of this process's latency runs, or null (an ordinary run).
TLatencyRecorder* ActiveLatencyRecorder();
// Makes the process's recorder; called by the start-up steps before the usage
// baselines are sampled. A second call keeps the first recorder.
void PrepareLatencyRecorder(std::uint32_t every);

// How often a latency run times a call ("--every N"): a whole number from 1 to
// MaximumLatencyEvery; nothing for anything else.
constexpr std::uint32_t MaximumLatencyEvery = 1000000;
std::optional<std::uint32_t> ParseLatencyEvery(const std::string& text);

// The cost of two back-to-back counter reads, in ticks (the median of many pairs).
std::uint64_t CounterFloorTicks();
