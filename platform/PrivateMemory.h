// Memory taken straight from the operating system, outside the memory manager under
// test: for the harness's own buffers, so that they add no manager traffic.
#pragma once
#include <cstddef>

// Maps `bytes` of zeroed, private, readable and writable memory with every page
// already present (so that touching it later changes neither the address space nor
// the resident set). Raises EOSError when the system refuses.
void* MapPrivateMemory(std::size_t bytes);

// Gives back a mapping made by MapPrivateMemory.
void UnmapPrivateMemory(void* memory, std::size_t bytes);
