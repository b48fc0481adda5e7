// The memory manager under test: its four entry points, reached through one table
// of function pointers, and the checked and unchecked calls all program code uses.
#pragma once
#include <cstddef>
#include <cstdint>

using NativeInt = std::intptr_t;
using NativeUInt = std::uintptr_t;

struct TMemoryManagerEntryPoints {
  void* (*Allocate)(NativeUInt size);
  int (*Free)(void* p);  // 0 reports success
  void* (*Resize)(void* p, NativeUInt size);
  void* (*AllocateZeroed)(NativeUInt size);
};

// Bound at start-up to the linked manager; tests substitute a recording table.
extern TMemoryManagerEntryPoints MemoryManager;

// ---- checked calls: raise "Out of memory" / "Invalid pointer operation" ----
void* GetMem(NativeInt size);
void FreeMem(void* p);
void ReallocMem(void*& p, NativeInt size);
void* AllocMem(NativeInt size);

// Typed convenience for pointer-holding blocks.
template <class T>
inline void ReallocMem(T*& p, NativeInt size) {
  void* raw = p;
  ReallocMem(raw, size);
  p = static_cast<T*>(raw);
}

// ---- unchecked calls: straight through, nothing raised ----
void* SysGetMemUnchecked(NativeUInt size);
int SysFreeMemUnchecked(void* p);
void* SysReallocMemUnchecked(void* p, NativeUInt size);
