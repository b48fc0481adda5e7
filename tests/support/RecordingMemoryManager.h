// A substitute entry-point table that records every call the program makes to the
// memory manager, with hooks to inject faults. Installed for its lifetime.
#pragma once
#include <cstddef>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/MemoryManager.h"

enum class TMMCallKind { Allocate, Free, Resize, AllocateZeroed };

struct TMMCall {
  TMMCallKind Kind;
  NativeUInt Size;  // requested size (0 for a free)
  void* In;         // block passed in (free, resize)
  void* Out;        // block handed out (allocate, resize)
};

class TRecordingMemoryManager {
 public:
  TRecordingMemoryManager();
  virtual ~TRecordingMemoryManager();
  TRecordingMemoryManager(const TRecordingMemoryManager&) = delete;
  TRecordingMemoryManager& operator=(const TRecordingMemoryManager&) = delete;

  std::vector<TMMCall> Calls() const;
  std::size_t CallCount() const;
  std::size_t Count(TMMCallKind kind) const;
  void Clear();
  // Stops or resumes recording (calls still go through).
  void SetRecording(bool on);

  // The behaviour behind the table; override to inject faults. The defaults are the
  // C heap functions.
  virtual void* DoAllocate(NativeUInt size);
  virtual int DoFree(void* p);
  virtual void* DoResize(void* p, NativeUInt size);
  virtual void* DoAllocateZeroed(NativeUInt size);

 private:
  static void* Allocate(NativeUInt size);
  static void Free(void* p);
  static void* Resize(void* p, NativeUInt size);
  static void* AllocateZeroed(NativeUInt count, NativeUInt size);
  void Record(const TMMCall& call);

  static TRecordingMemoryManager* active_;
  TMemoryManagerEntryPoints saved_;
  mutable std::mutex mutex_;
  std::vector<TMMCall> calls_;
  std::atomic<bool> recording_{true};
};

// A table whose resize never works in place: a new block, a copy, a free of the old.
class TMovingResizeMemoryManager : public TRecordingMemoryManager {
 public:
  void* DoResize(void* p, NativeUInt size) override;
};
