// The checked and unchecked calls: which manager call each makes, and the errors.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/AddressSpace.h"

#include "platform/Errors.h"
#include "platform/MemoryManager.h"
#include "tests/support/RecordingMemoryManager.h"

namespace {

// A manager that has run out of memory and refuses every free.
class TRefusingManager : public TRecordingMemoryManager {
 public:
  // A null from the three allocating entries is what turns into EOutOfMemory in the checked calls,
  // while the unchecked calls hand the same null back to their caller.
  void* DoAllocate(NativeUInt) override { return nullptr; }
  void* DoResize(void*, NativeUInt) override { return nullptr; }
  void* DoAllocateZeroed(NativeUInt) override { return nullptr; }
  // Any nonzero result means the free was refused; FreeMem and a ReallocMem to size 0 answer it
  // with EInvalidPointer.
  int DoFree(void*) override { return 1; }
};

}  // namespace

TEST(CheckedCalls, SizesOfZeroAndNullBlocksMakeNoCall) {
  // The manager is never passed to a call. Its construction puts it in their path, so it has to be
  // declared before the first one.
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
  // Keeps the address, because the next call clears p before the block is freed and the recorded
  // free has to be compared with it.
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
  // Taken before the refusing manager exists and released after it is gone. Its DoFree only
  // returns 1, so the block stays valid through every refused free below and can serve several
  // cases.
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
    // The pointer is cleared before the free is attempted, so q ends up null even though the free
    // fails.
    EXPECT_THROW(ReallocMem(q, 0), EInvalidPointer);
    EXPECT_EQ(q, nullptr);
    // The unchecked calls raise nothing and pass results through.
    EXPECT_EQ(SysGetMemUnchecked(10), nullptr);
    EXPECT_EQ(SysFreeMemUnchecked(block), 1);
    // The manager would have answered 1, so the 0 shows that a null block never reaches it.
    EXPECT_EQ(SysFreeMemUnchecked(nullptr), 0);
    EXPECT_EQ(SysReallocMemUnchecked(block, 0), nullptr);
  }
  std::free(block);
}

TEST(UncheckedCalls, ResizeOfNullAllocatesAndSizeZeroGoesThrough) {
  TRecordingMemoryManager mm;
  // Unlike the checked ReallocMem, a null block with size 0 still reaches the manager, as an
  // allocation of 0 bytes.
  void* p = SysReallocMemUnchecked(nullptr, 0);
  void* q = SysReallocMemUnchecked(p, 0);
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[0].Size, 0u);
  EXPECT_EQ(calls[1].Kind, TMMCallKind::Resize);
  EXPECT_EQ(calls[1].Size, 0u);
  // std::free accepts null, so this holds whether the zero-size resize gave a block or nothing.
  std::free(q);
}

TEST(CheckedCalls, OutOfMemoryArrivesWhenTheHeapIsExhausted) {
  // In a child: use up the address space with the real manager, then ask for more.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // Leaves 64 MiB above what the process already uses, so the loop below runs dry quickly. The
    // limit is lowered in the child only.
    limit.rlim_cur = AddressSpaceInUseBytes() + (64u << 20);
    setrlimit(RLIMIT_AS, &limit);
    // Starts at 1 MiB and halves on each failure, so ever smaller gaps are filled too. The loop
    // ends once 16 bytes are refused and chunk drops to 8. The blocks are kept on purpose.
    std::size_t chunk = 1u << 20;
    while (chunk >= 16) {
      void* volatile block = std::malloc(chunk);
      if (block == nullptr) chunk /= 2;
    }
    // The exit status carries the result to the parent: 0 for the right error and message, 1 for
    // another message, 2 for another exception, 3 for none. _exit keeps the child from running the
    // test program's own shutdown.
    try {
      GetMem(1 << 20);
    } catch (const EOutOfMemory& e) {
      _exit(std::strcmp(e.what(), "Out of memory") == 0 ? 0 : 1);
    } catch (...) {
      _exit(2);
    }
    _exit(3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
