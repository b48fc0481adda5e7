// Memory taken straight from the operating system, outside the memory manager under
// test: for the harness's own buffers, so that they add no manager traffic.
#pragma once
#include <cstddef>

// Maps `bytes` of zeroed, private, readable and writable memory with every page
// already present (so that touching it later changes neither the address space nor
// the resident set). Raises EOSError when the system refuses.
void* MapPrivateMemory(std::size_t bytes);

// Maps `bytes` of private, readable and writable memory that the kernel fills with
// zeros page by page on first touch: address space at once, resident memory only for
// the pages used. Raises EOSError when the system refuses.
void* MapUntouchedMemory(std::size_t bytes);

// Gives back a mapping made by MapPrivateMemory or MapUntouchedMemory.
void UnmapPrivateMemory(void* memory, std::size_t bytes);
