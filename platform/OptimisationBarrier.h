// The barrier that keeps measured work from being optimised away, with GCC and clang.
#pragma once

// Makes p and everything written before this point count as used: the compiler must
// perform the writes (through p or elsewhere) and keep p's block, and adds no
// instruction of its own.
inline void KeepWrites(const void* p) { asm volatile("" : : "r"(p) : "memory"); }
