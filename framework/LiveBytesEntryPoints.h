// Live-bytes counting: an entry-point table that follows the bytes a benchmark has
// asked for and not freed yet (every allocation adds its requested size, every free
// takes it away, every resize changes it) and keeps the highest total of the span. No
// manager can hold less than that: it is the floor of every memory figure. A counting
// run is never a timed run; an ordinary run never installs the table.
#pragma once
#include <cstdint>

struct TLiveBytes {
  std::int64_t PeakBytes = 0;  // the highest live total of the span
  std::int64_t EndBytes = 0;   // what the span left live of its own (0: it freed all it allocated)
};

// One counting span at a time.
class TLiveBytesCounter {
 public:
  TLiveBytesCounter() = default;
  ~TLiveBytesCounter();
  TLiveBytesCounter(const TLiveBytesCounter&) = delete;
  TLiveBytesCounter& operator=(const TLiveBytesCounter&) = delete;

  // Puts the counting table in place of the table installed now, which it calls.
  // Blocks handed out before count nothing when they are freed; a resize of one makes
  // the new size live.
  void Begin();
  // The live total now.
  std::int64_t Live() const;
  // Puts the wrapped table back; the span's threads make no more calls. EndBytes is the
  // live total at the end less liveAtStart.
  TLiveBytes End(std::int64_t liveAtStart = 0);
};
