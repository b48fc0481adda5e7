// The validations that allocate until the address space runs out: the manager must
// raise the out-of-memory error, not crash or hand out an unusable block.
// Their children run under ExhaustionBudgetBytes, which every plan exceeds.
#include <vector>

#include "platform/Errors.h"
#include "validation/ValidationProcedures.h"
#include "validation/ValidationSupport.h"

namespace {

// Count blocks; the size follows x := Size, then x := x × Growth before each block,
// rounded to the nearest integer, halves to even (Growth 1 keeps the size).
struct TBlockRun {
  NativeInt Count;
  double Size;
  double Growth;
};

struct TExhaustionPlan {
  std::vector<TBlockRun> Runs;
};

const TExhaustionPlan Plan13{{{250001, 16384, 1.0}}};
const TExhaustionPlan Plan29{{{20001, 163840, 1.0}}};
const TExhaustionPlan Plan30{{{1, 536870912, 1.0}, {100000, 32768, 1.0}}};
const TExhaustionPlan Plan31{{{1, 536870912, 1.0}, {150000, 24576, 1.0}}};
const TExhaustionPlan Plan33{{{100001, 1.0, 1.1}}};

void FreeLastFirst(const std::vector<void*>& blocks) {
  for (auto p = blocks.rbegin(); p != blocks.rend(); ++p) FreeMem(*p);
}

// Allocates the plan's blocks and writes "A" at offset 4 of each block of at least 5
// bytes. Passes when all allocations succeed or one raises the out-of-memory error;
// any other error escapes and fails. The blocks are freed in every case.
bool ExhaustAddressSpace(const TExhaustionPlan& plan) {
  NativeInt total = 0;
  for (const TBlockRun& run : plan.Runs) total += run.Count;
  // Room for every address beforehand: the list must not need memory once it is gone.
  std::vector<void*> blocks;
  blocks.reserve(static_cast<std::size_t>(total));
  try {
    for (const TBlockRun& run : plan.Runs) {
      double x = run.Size;
      for (NativeInt k = 0; k < run.Count; ++k) {
        x *= run.Growth;
        // No address space holds a block whose size does not fit the size type.
        if (x >= 0x1p63) throw EOutOfMemory();
        const NativeInt size = RoundHalfEven(x);
        auto* block = static_cast<volatile char*>(GetMem(size));
        blocks.push_back(const_cast<char*>(block));
        if (size >= 5) block[4] = 'A';
      }
    }
  } catch (const EOutOfMemory&) {
    // the expected end
  } catch (...) {
    FreeLastFirst(blocks);
    throw;
  }
  FreeLastFirst(blocks);
  return true;
}

}  // namespace

// Running out with blocks of 16 KB raises the out-of-memory error, not a crash.
bool Validate13(TMMValidation&) { return ExhaustAddressSpace(Plan13); }
// Running out with blocks of 160 KB raises the out-of-memory error, not a crash.
bool Validate29(TMMValidation&) { return ExhaustAddressSpace(Plan29); }
// Running out with 32 KB blocks beside one of 512 MiB raises the out-of-memory error.
bool Validate30(TMMValidation&) { return ExhaustAddressSpace(Plan30); }
// Running out with 24 KB blocks beside one of 512 MiB raises the out-of-memory error.
bool Validate31(TMMValidation&) { return ExhaustAddressSpace(Plan31); }
// Running out with blocks that grow by a tenth each raises the out-of-memory error.
bool Validate33(TMMValidation&) { return ExhaustAddressSpace(Plan33); }
