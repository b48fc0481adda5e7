#include "platform/MemoryManager.h"

#include "platform/Errors.h"

TMemoryManagerEntryPoints MemoryManager{};

void* GetMem(NativeInt size) {
  if (size <= 0) return nullptr;
  void* p = MemoryManager.Allocate(static_cast<NativeUInt>(size));
  if (p == nullptr) throw EOutOfMemory();
  return p;
}

void FreeMem(void* p) {
  if (p == nullptr) return;
  if (MemoryManager.Free(p) != 0) throw EInvalidPointer();
}

void ReallocMem(void*& p, NativeInt size) {
  if (p == nullptr) {
    if (size == 0) return;
    void* q = MemoryManager.Allocate(static_cast<NativeUInt>(size));
    if (q == nullptr) throw EOutOfMemory();
    p = q;
    return;
  }
  if (size == 0) {
    void* old = p;
    p = nullptr;
    if (MemoryManager.Free(old) != 0) throw EInvalidPointer();
    return;
  }
  void* q = MemoryManager.Resize(p, static_cast<NativeUInt>(size));
  if (q == nullptr) throw EOutOfMemory();
  p = q;
}

void* AllocMem(NativeInt size) {
  if (size == 0) return nullptr;
  void* p = MemoryManager.AllocateZeroed(static_cast<NativeUInt>(size));
  if (p == nullptr) throw EOutOfMemory();
  return p;
}

void* SysGetMemUnchecked(NativeUInt size) { return MemoryManager.Allocate(size); }

int SysFreeMemUnchecked(void* p) {
  if (p == nullptr) return 0;
  return MemoryManager.Free(p);
}

void* SysReallocMemUnchecked(void* p, NativeUInt size) {
  if (p == nullptr) return MemoryManager.Allocate(size);
  return MemoryManager.Resize(p, size);
}
