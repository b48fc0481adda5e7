// The process-wide pseudo-random generator. All threads share one 32-bit seed without
// a lock: concurrent callers may draw the same value or skip one.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<std::uint32_t> RandSeed;

// The generator's step on a seed of the caller's own: an integer in 0 .. range - 1.
inline std::int32_t RandomFrom(std::uint32_t& seed, std::int32_t range) {
  seed = seed * 134775813u + 1u;
  return static_cast<std::int32_t>(
      (static_cast<std::uint64_t>(seed) * static_cast<std::uint32_t>(range)) >> 32);
}

inline std::int32_t Random(std::int32_t range) {
  std::uint32_t seed = RandSeed.load(std::memory_order_relaxed);
  const std::int32_t value = RandomFrom(seed, range);
  RandSeed.store(seed, std::memory_order_relaxed);
  return value;
}

inline void ResetRandom() { RandSeed.store(0, std::memory_order_relaxed); }

// Start-up seeding from the low 32 bits of the performance counter.
void RandomizeFromClock();
