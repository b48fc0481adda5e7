// The processor's time-stamp counter read inline, for code that times single calls and
// cannot afford a function call around each read.
#pragma once
#include <x86intrin.h>

#include <cstdint>

inline std::uint64_t ReadTimeStampCounterInline() { return __rdtsc(); }
