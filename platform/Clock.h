// Time: the processor's time-stamp counter, the performance counter, the
// millisecond tick count, sleeping, and the local date and time.
#pragma once
#include <cstdint>

std::uint64_t ReadTimeStampCounter();

// Monotonic, unaffected by clock slewing; counts nanoseconds.
std::int64_t QueryPerformanceCounter();
constexpr std::int64_t PerformanceFrequency = 1000000000;

// Milliseconds of the monotonic clock.
std::uint32_t GetTickCount();

// Sleeps ms milliseconds; 0 gives up the rest of the time slice.
void Sleep(std::uint32_t ms);

// Local date and time broken down, with milliseconds.
struct TLocalTime {
  int Year, Month, Day, Hour, Minute, Second, Millisecond;
};
TLocalTime LocalNow();
