/*
 * Holds the shared seed and can reseed it from the clock.
 */
#include "framework/Random.h"

#include "platform/Clock.h"

std::atomic<std::uint32_t> RandSeed{0};

void RandomizeFromClock() {
  RandSeed.store(static_cast<std::uint32_t>(QueryPerformanceCounter()), std::memory_order_relaxed);
}
