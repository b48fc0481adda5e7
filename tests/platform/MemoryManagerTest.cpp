// The checked and unchecked calls: which manager call each makes, and the errors.
#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/MemoryManager.h"
#include "tests/support/RecordingMemoryManager.h"

namespace {

// A manager that has run out of memory and refuses every free.
class TRefusingManager : public TRecordingMemoryManager {
 public:
  void* DoAllocate(NativeUInt) override { return nullptr; }
  void* DoResize(void*, NativeUInt) override { return nullptr; }
  void* DoAllocateZeroed(NativeUInt) override { return nullptr; }
  int DoFree(void*) override { return 1; }
};

}  // namespace

TEST(CheckedCalls, SizesOfZeroAndNullBlocksMakeNoCall) {
  TRecordingMemoryManager mm;
  EXPECT_EQ(GetMem(0), nullptr);
  EXPECT_EQ(GetMem(-5), nullptr);
  EXPECT_EQ(AllocMem(0), nullptr);
  FreeMem(nullptr);
  void* p = nullptr;
  ReallocMem(p, 0);
  EXPECT_EQ(mm.CallCount(), 0u);
}

TEST(CheckedCalls, ReallocMemCases) {
  TRecordingMemoryManager mm;
  void* p = nullptr;
  ReallocMem(p, 10);  // null block: an allocation
  ReallocMem(p, 20);  // a resize
  void* last = p;
  ReallocMem(p, 0);   // a free, p null first
  EXPECT_EQ(p, nullptr);
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[1].Kind, TMMCallKind::Resize);
  EXPECT_EQ(calls[1].Size, 20u);
  EXPECT_EQ(calls[2].Kind, TMMCallKind::Free);
  EXPECT_EQ(calls[2].In, last);
}

TEST(CheckedCalls, AllocMemUsesTheZeroFillingEntry) {
  TRecordingMemoryManager mm;
  void* p = AllocMem(100);
  FreeMem(p);
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::AllocateZeroed);
  EXPECT_EQ(calls[0].Size, 100u);
}

TEST(CheckedCalls, ErrorsCarryTheirMessages) {
  void* block = std::malloc(16);
  {
    TRefusingManager mm;
    try {
      GetMem(10);
      FAIL();
    } catch (const EOutOfMemory& e) {
      EXPECT_STREQ(e.what(), "Out of memory");
    }
    EXPECT_THROW(AllocMem(10), EOutOfMemory);
    void* p = nullptr;
    EXPECT_THROW(ReallocMem(p, 10), EOutOfMemory);
    p = block;
    EXPECT_THROW(ReallocMem(p, 10), EOutOfMemory);
    EXPECT_EQ(p, block);  // unchanged after a failed resize
    try {
      FreeMem(block);
      FAIL();
    } catch (const EInvalidPointer& e) {
      EXPECT_STREQ(e.what(), "Invalid pointer operation");
    }
    void* q = block;
    EXPECT_THROW(ReallocMem(q, 0), EInvalidPointer);
    EXPECT_EQ(q, nullptr);
    // The unchecked calls raise nothing and pass results through.
    EXPECT_EQ(SysGetMemUnchecked(10), nullptr);
    EXPECT_EQ(SysFreeMemUnchecked(block), 1);
    EXPECT_EQ(SysFreeMemUnchecked(nullptr), 0);
    EXPECT_EQ(SysReallocMemUnchecked(block, 0), nullptr);
  }
  std::free(block);
}

TEST(UncheckedCalls, ResizeOfNullAllocatesAndSizeZeroGoesThrough) {
  TRecordingMemoryManager mm;
  void* p = SysReallocMemUnchecked(nullptr, 0);
  void* q = SysReallocMemUnchecked(p, 0);
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[0].Size, 0u);
  EXPECT_EQ(calls[1].Kind, TMMCallKind::Resize);
  EXPECT_EQ(calls[1].Size, 0u);
  std::free(q);
}
