// The validations that resize a block to the size it already has: the block must
// stay where it is.
#include "framework/Random.h"
#include "validation/ValidationProcedures.h"
#include "validation/ValidationSupport.h"

namespace {

constexpr NativeInt LargestSize = 2097152;

// Raw allocate s, raw reallocate to s, raw free; false when the block moved.
bool RawResizeStays(NativeInt s) {
  void* p = SysGetMemUnchecked(static_cast<NativeUInt>(s));
  void* q = SysReallocMemUnchecked(p, static_cast<NativeUInt>(s));
  SysFreeMemUnchecked(q);
  return q == p;
}

// RawResizeStays for every size from first to last (either direction), when the
// space sampled once at the start holds it.
bool RawResizesStay(NativeInt first, NativeInt last) {
  const std::uint64_t free = AvailableAddressSpaceBytes();
  const NativeInt step = first <= last ? 1 : -1;
  for (NativeInt s = first; s != last + step; s += step)
    if (free >= static_cast<std::uint64_t>(s) && !RawResizeStays(s)) return false;
  return true;
}

}  // namespace

// A raw resize to the same size keeps the block in place, sizes 1 up to 2 MiB.
bool Validate34(TMMValidation&) { return RawResizesStay(1, LargestSize); }
// A raw resize to the same size keeps the block in place, sizes 2 MiB down to 1.
bool Validate35(TMMValidation&) { return RawResizesStay(LargestSize, 1); }

// After a raw resize from a random size, a second one to the same size stays in place.
bool Validate36(TMMValidation&) {
  ResetRandom();
  const std::uint64_t free = AvailableAddressSpaceBytes();
  for (NativeInt s = 1048576; s >= 1; --s) {
    if (free < static_cast<std::uint64_t>(s)) continue;
    void* p = SysGetMemUnchecked(static_cast<NativeUInt>(Random(1048575) + 1));
    void* q = SysReallocMemUnchecked(p, static_cast<NativeUInt>(s));
    void* r = SysReallocMemUnchecked(q, static_cast<NativeUInt>(s));
    SysFreeMemUnchecked(r);
    if (r != q) return false;
  }
  return true;
}

// Checked resizes to the block's own size keep it in place, sizes 1 up to 2 MiB.
bool Validate37(TMMValidation&) {
  const std::uint64_t free = AvailableAddressSpaceBytes();
  for (NativeInt s = 1; s <= LargestSize; ++s) {
    if (free < static_cast<std::uint64_t>(s)) continue;
    void* p = GetMem(s);
    void* q = p;
    ReallocMem(q, s);
    if (q != p) {
      SysFreeMemUnchecked(q);
      return false;
    }
    void* r = q;
    ReallocMem(r, s);
    if (r != q) {
      FreeMem(r);
      return false;
    }
    FreeMem(r);
  }
  return true;
}

// After a resize from a to b, a second one to b stays in place, for all a, b to 5120.
bool Validate38(TMMValidation&) {
  for (NativeInt a = 1; a <= 5120; ++a) {
    for (NativeInt b = 1; b <= 5120; ++b) {
      void* block = GetMem(a);
      bool stays;
      try {
        ReallocMem(block, b);
        void* const q = block;
        ReallocMem(block, b);
        stays = block == q;
      } catch (...) {
        FreeMem(block);
        throw;
      }
      FreeMem(block);
      if (!stays) return false;
    }
  }
  return true;
}
