// Writing a block's pages, so that what a benchmark asked for is resident memory.
#pragma once
#include <cstdint>

#include "platform/MemoryManager.h"

// Writes 1 into every page the block spans and into its last byte.
inline void TouchBlock(void* block, std::int32_t size) {
  volatile std::uint8_t* bytes = static_cast<volatile std::uint8_t*>(block);
  for (NativeInt offset = 0; offset < size; offset += 4096) bytes[offset] = 1;
  bytes[size - 1] = 1;
}
