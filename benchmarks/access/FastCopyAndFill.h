// The 16-byte SIMD copy and fill routines of the Move and FillChar benchmarks, and
// the streaming threshold above which large copies bypass the caches.
#pragma once
#include <cstdint>

#include "platform/MemoryManager.h"

// Sets the process-wide streaming threshold from the second-level cache size in KB:
// -((l2KB div 16) x 1024). Called once at start-up, before any benchmark runs.
void SetStreamingThreshold(std::uint32_t l2KB);
NativeInt StreamingThreshold();

// Whether a forward copy whose 128-byte-block part is blockBytes long uses
// non-temporal stores: when -(blockBytes div 8) is below the threshold.
bool UsesStreamingStores(NativeInt blockBytes);

// Copies count bytes; overlapping ranges give the result of a copy through a
// temporary buffer. A count of 0 or less does nothing.
void MoveSSE(const void* source, void* destination, NativeInt count);

// Writes value into count bytes at destination. A count of 0 or less does nothing.
void FillCharSSE(void* destination, NativeInt count, std::uint8_t value);
