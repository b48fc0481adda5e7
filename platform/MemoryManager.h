// The memory manager under test: its four entry points, reached through one table
// of function pointers, and the checked and unchecked calls all program code uses.
// The calls are inline: each reaches the manager through exactly one indirect call
// through the table, and their error paths are out of line.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/Errors.h"

using NativeInt = std::intptr_t;
using NativeUInt = std::uintptr_t;

// The table has the C heap's own signatures, so that a binding points it straight at
// the linked manager's functions, with no wrapper between the call and the manager.
// Linux managers report nothing from free; a table whose free can refuse a block
// raises EFreeRefused from Free with its non-zero result.
struct TMemoryManagerEntryPoints {
  void* (*Allocate)(std::size_t size);
  void (*Free)(void* p);
  void* (*Resize)(void* p, std::size_t size);
  void* (*AllocateZeroed)(std::size_t count, std::size_t size);
};

// Bound at start-up to the linked manager; tests substitute a recording table.
// Hidden: every user is linked into the same executable, so a call reads the table
// straight, without the detour through the global offset table.
extern TMemoryManagerEntryPoints MemoryManager [[gnu::visibility("hidden")]];

// A free refused by the manager, with its non-zero result: the checked calls pass it
// on as the invalid-pointer error, the unchecked free returns the result.
class EFreeRefused : public EInvalidPointer {
 public:
  explicit EFreeRefused(int result) : Result(result) {}
  int Result;
};

// ---- checked calls: raise "Out of memory" / "Invalid pointer operation" ----

inline void* GetMem(NativeInt size) {
  if (size <= 0) [[unlikely]] return nullptr;
  void* p = MemoryManager.Allocate(static_cast<std::size_t>(size));
  if (p == nullptr) [[unlikely]] RaiseOutOfMemory();
  return p;
}

inline void FreeMem(void* p) {
  if (p != nullptr) MemoryManager.Free(p);
}

inline void ReallocMem(void*& p, NativeInt size) {
  void* const old = p;
  if (old == nullptr) {
    if (size == 0) return;
    void* q = MemoryManager.Allocate(static_cast<std::size_t>(size));
    if (q == nullptr) [[unlikely]] RaiseOutOfMemory();
    p = q;
    return;
  }
  if (size == 0) [[unlikely]] {
    p = nullptr;
    MemoryManager.Free(old);
    return;
  }
  void* q = MemoryManager.Resize(old, static_cast<std::size_t>(size));
  if (q == nullptr) [[unlikely]] RaiseOutOfMemory();
  p = q;
}

inline void* AllocMem(NativeInt size) {
  if (size == 0) [[unlikely]] return nullptr;
  void* p = MemoryManager.AllocateZeroed(1, static_cast<std::size_t>(size));
  if (p == nullptr) [[unlikely]] RaiseOutOfMemory();
  return p;
}

// Typed convenience for pointer-holding blocks.
template <class T>
inline void ReallocMem(T*& p, NativeInt size) {
  void* raw = p;
  ReallocMem(raw, size);
  p = static_cast<T*>(raw);
}

// ---- unchecked calls: straight through, nothing raised ----

inline void* SysGetMemUnchecked(NativeUInt size) { return MemoryManager.Allocate(size); }

inline int SysFreeMemUnchecked(void* p) {
  if (p == nullptr) return 0;
  try {
    MemoryManager.Free(p);
  } catch (const EFreeRefused& refused) {
    return refused.Result;
  }
  return 0;
}

inline void* SysReallocMemUnchecked(void* p, NativeUInt size) {
  if (p == nullptr) return MemoryManager.Allocate(size);
  return MemoryManager.Resize(p, size);
}
