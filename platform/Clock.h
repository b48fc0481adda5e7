// Time: the processor's time-stamp counter, the performance counter, the
// millisecond tick count, sleeping, and the local date and time.
#pragma once
#include <cstdint>

std::uint64_t ReadTimeStampCounter();

// Monotonic, unaffected by clock slewing; counts nanoseconds.
std::int64_t QueryPerformanceCounter();
constexpr std::int64_t PerformanceFrequency = 1000000000;

// Processor time the calling thread has used, in nanoseconds: unlike the tick
// count, it leaves out the time the thread waited while others ran.
std::int64_t ThreadCpuTimeNanoseconds();

// Milliseconds of the monotonic clock.
std::uint32_t GetTickCount();

// Milliseconds since the process started (to the kernel's clock tick, 10 ms here).
std::int64_t ProcessAgeMs();

// Sleeps ms milliseconds; 0 gives up the rest of the time slice.
void Sleep(std::uint32_t ms);

// Local date and time broken down, with milliseconds.
struct TLocalTime {
  int Year, Month, Day, Hour, Minute, Second, Millisecond;
};
TLocalTime LocalNow();
