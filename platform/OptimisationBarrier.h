// The barrier that keeps measured work from being optimised away, with GCC and clang.
// It adds no instruction of its own.
#pragma once
#include <type_traits>

// Makes p and everything written before this point count as used: the compiler must
// perform the writes (through p or elsewhere) and keep p's block.
inline void KeepWrites(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

// Makes a computed number count as used, so that the reads that gave it stay.
template <class T>
inline void KeepValue(T value) {
  static_assert(std::is_integral_v<T>, "a value that fits a register");
  asm volatile("" : : "r"(value));
}
