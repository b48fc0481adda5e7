// Objects of the program live in one zero-filled block of exactly the instance
// size, requested from the memory manager under test.
#pragma once
#include <cstring>
#include <new>

#include "platform/MemoryManager.h"

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static void* operator new(std::size_t size) {
    void* p = GetMem(static_cast<NativeInt>(size));
    std::memset(p, 0, size);
    return p;
  }
  static void operator delete(void* p) { FreeMem(p); }
};
