// Raw performance: strings replaced at high speed in a ring of slots, mostly small,
// now and then medium and rarely very large ones that grow with the slot position.
// The ring step is shared with the eight-thread version.
#pragma once
#include <cstdint>

#include "framework/BenchmarkClassUnit.h"
#include "framework/ManagedString.h"

namespace RawPerformance {

// A ring of positions 0 .. Last and the factors by which medium and large strings
// grow with the position.
struct TRingShape {
  NativeInt Last;
  NativeInt MediumFactor;
  NativeInt LargeFactor;
};

inline constexpr TRingShape SingleThreadRing{16360, 2, 16};
inline constexpr TRingShape WorkerRing{2038, 16, 128};
inline constexpr std::uint32_t PeakSampleSteps = 65536;

// The string slots of a ring on the running thread's stack; all of them are released,
// first to last, when the ring goes, also when an error leaves the run.
template <NativeInt Positions>
struct TRing {
  TString Slots[Positions];
  TRing() = default;
  TRing(const TRing&) = delete;
  TRing& operator=(const TRing&) = delete;
  ~TRing() { ReleaseStringRun(Slots, Positions); }
};

// The length of the string that step i (counted from 1) makes at position a: of every
// 256 steps 240 make 1 .. 957 characters, 15 a medium and one a large string.
inline NativeInt StepLength(const TRingShape& shape, std::uint32_t i, NativeInt a) {
  const std::uint32_t low = i % 256;
  if (low < 240) return static_cast<NativeInt>(low) * 4 + 1;
  return a * (low == 255 ? shape.LargeFactor : shape.MediumFactor) + 1;
}

// Steps 1 .. steps over ring[0 .. shape.Last] from position 0: each releases the string
// at the position, makes a new one of the step's length, writes 1 into every 4096th
// character and moves on, wrapping after Last. Every 65,536 steps it samples the peak.
void RunRingSteps(TString* ring, const TRingShape& shape, std::uint32_t steps, TQuillbarDEVazezmark& benchmark);

}  // namespace RawPerformance

class TRawPerformanceSingleThread : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  static constexpr NativeInt RingPositions = RawPerformance::SingleThreadRing.Last + 1;
  static constexpr std::uint32_t Steps = 8 * 1024 * 1024;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
