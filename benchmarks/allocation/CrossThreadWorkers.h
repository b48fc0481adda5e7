// What the cross-thread families share: the stop flag with which a failing worker
// ends its partners, the wait step of a worker whose partner is not ready, the worker
// that raises the flag, the barrier of workers in rounds, the first and last byte
// that a small block carries from its allocator to its freer, and memory of the
// harness's own that a benchmark maps before its timed span.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "framework/BenchmarkClassUnit.h"
#include "platform/Clock.h"
#include "platform/OptimisationBarrier.h"
#include "platform/PrivateMemory.h"
#include "platform/Thread.h"

namespace CrossThreadWorkers {

// Raised by the first worker that fails, or by the benchmark thread when a start fails,
// so that workers waiting for a partner that will not come end their bodies.
using TStopFlag = std::atomic<bool>;

// One wait step of a worker whose partner is not ready: a few spins, then the rest of
// the time slice, so that a machine with fewer cores than workers keeps moving.
inline void WaitStep(int& spins) {
  if (++spins < 64) return;
  spins = 0;
  Sleep(0);
}

// A worker that raises the stop flag when its body fails, so that its partners end.
class TStoppingWorker : public TThread {
 public:
  explicit TStoppingWorker(TStopFlag& stop) : TThread(true), stop_(stop) {}

 protected:
  void Execute() final {
    try {
      Work();
    } catch (...) {
      stop_.store(true, std::memory_order_relaxed);
      throw;
    }
  }
  virtual void Work() = 0;

 private:
  TStopFlag& stop_;
};

inline bool HasEnded(const TThread& worker) { return worker.Finished(); }

// All workers wait here at the end of a round until the last one arrives.
class TRoundBarrier {
 public:
  explicit TRoundBarrier(int count) : count_(count) {}
  // False when stop was raised while waiting.
  bool Arrive(const TStopFlag& stop) {
    const int round = round_.load(std::memory_order_acquire);
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == count_) {
      arrived_.store(0, std::memory_order_relaxed);
      round_.store(round + 1, std::memory_order_release);
      return true;
    }
    int spins = 0;
    while (round_.load(std::memory_order_acquire) == round) {
      if (stop.load(std::memory_order_relaxed)) return false;
      WaitStep(spins);
    }
    return true;
  }

 private:
  const int count_;
  alignas(64) std::atomic<int> arrived_{0};
  alignas(64) std::atomic<int> round_{0};
};

// A small block written like a message: the low byte of its position into its first
// and its last byte.
inline void WriteEnds(std::uint8_t* bytes, NativeInt size, NativeInt position) {
  bytes[0] = static_cast<std::uint8_t>(position);
  bytes[size - 1] = static_cast<std::uint8_t>(position);
  KeepWrites(bytes);  // the writes are measured work
}

// Reads back what WriteEnds wrote.
inline void ReadEnds(const std::uint8_t* bytes, NativeInt size) {
  KeepValue(static_cast<std::int32_t>(bytes[0] + bytes[size - 1]));
  KeepWrites(bytes);  // the reads are measured work
}

// Zeroed memory outside the memory manager, mapped with every page present, for a
// benchmark's shared tables: mapped by the benchmark's constructor, before its timed
// span, and left out of its figures through its usage baseline.
class TWorkspace {
 public:
  explicit TWorkspace(std::size_t bytes) : bytes_(bytes), memory_(MapPrivateMemory(bytes)) {}
  ~TWorkspace() { UnmapPrivateMemory(memory_, bytes_); }
  TWorkspace(const TWorkspace&) = delete;
  TWorkspace& operator=(const TWorkspace&) = delete;
  template <class T>
  T* As() const {
    return static_cast<T*>(memory_);
  }
  // What the mapping adds to the address space, in KB: whole 4 KB pages.
  std::int32_t SizeKB() const { return static_cast<std::int32_t>((bytes_ + 4095) / 4096 * 4); }

 private:
  const std::size_t bytes_;
  void* const memory_;
};

}  // namespace CrossThreadWorkers
