#include "benchmarks/access/FastCopyAndFill.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstring>

// The routines are the measured code: the compiler must not turn their loops back
// into calls of the C library's copy and fill.
#if defined(__clang__)
#define QB_NO_LIBRARY_CALLS __attribute__((no_builtin("memcpy", "memmove", "memset")))
#else
#define QB_NO_LIBRARY_CALLS __attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif

namespace {

using TByte = unsigned char;

NativeInt streamingThreshold = 0;

NativeUInt Address(const void* p) { return reinterpret_cast<NativeUInt>(p); }
bool IsAligned(const void* p) { return (Address(p) & 15) == 0; }

// ---- small transfers ----

std::uint32_t Load4(const TByte* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Store4(TByte* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
std::uint16_t Load2(const TByte* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Store2(TByte* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// 4-byte transfers from the start upward, the rest with a 2-byte and a 1-byte
// transfer (never an overlapping 4-byte one, which would reread copied bytes when
// the ranges overlap).
QB_NO_LIBRARY_CALLS void SmallCopyUp(const TByte* s, TByte* d, NativeInt count) {
  NativeInt i = 0;
  for (; i + 4 <= count; i += 4) Store4(d + i, Load4(s + i));
  if (count - i >= 2) {
    Store2(d + i, Load2(s + i));
    i += 2;
  }
  if (i < count) d[i] = s[i];
}

// The same downward from the end.
QB_NO_LIBRARY_CALLS void SmallCopyDown(const TByte* s, TByte* d, NativeInt count) {
  NativeInt i = count;
  for (; i >= 4; i -= 4) Store4(d + i - 4, Load4(s + i - 4));
  if (i >= 2) {
    i -= 2;
    Store2(d + i, Load2(s + i));
  }
  if (i > 0) d[0] = s[0];
}

// Upward when the source lies above the destination, downward when below.
void SmallCopy(const TByte* s, TByte* d, NativeInt count) {
  if (Address(s) > Address(d))
    SmallCopyUp(s, d, count);
  else if (Address(s) < Address(d))
    SmallCopyDown(s, d, count);
}

// ---- 16-byte transfers ----

__m128i LoadU(const TByte* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void StoreU(TByte* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
void StoreA(TByte* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }

template <bool AlignedLoads>
__m128i Load(const TByte* p) {
  if constexpr (AlignedLoads)
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  else
    return LoadU(p);
}

template <bool Streaming>
void Store(TByte* p, __m128i v) {
  if constexpr (Streaming)
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
  else
    StoreA(p, v);
}

// Four loads, then four stores to the aligned destination.
template <bool AlignedLoads, bool Streaming>
void Copy64(const TByte* s, TByte* d) {
  const __m128i a = Load<AlignedLoads>(s), b = Load<AlignedLoads>(s + 16);
  const __m128i c = Load<AlignedLoads>(s + 32), e = Load<AlignedLoads>(s + 48);
  Store<Streaming>(d, a);
  Store<Streaming>(d + 16, b);
  Store<Streaming>(d + 32, c);
  Store<Streaming>(d + 48, e);
}

// blockBytes (a multiple of 128) in 128-byte blocks; streaming blocks hint the source
// 512 and 576 bytes ahead and end with a store fence.
template <bool AlignedLoads, bool Streaming>
QB_NO_LIBRARY_CALLS void CopyBlocks(const TByte* s, TByte* d, NativeInt blockBytes) {
  for (NativeInt o = 0; o < blockBytes; o += 128) {
    if constexpr (Streaming) {
      // Hints never fault, so they may point past the source's end.
      _mm_prefetch(reinterpret_cast<const char*>(Address(s) + o + 512), _MM_HINT_NTA);
      _mm_prefetch(reinterpret_cast<const char*>(Address(s) + o + 576), _MM_HINT_NTA);
    }
    Copy64<AlignedLoads, Streaming>(s + o, d + o);
    Copy64<AlignedLoads, Streaming>(s + o + 64, d + o + 64);
  }
  if constexpr (Streaming) _mm_sfence();
}

// ---- the copy directions ----

// Forward, 2048 bytes or more: align the destination, then 128-byte blocks, 16-byte
// pieces and a small tail.
QB_NO_LIBRARY_CALLS void CopyForwardLarge(const TByte* s, TByte* d, NativeInt count) {
  const NativeInt lead = static_cast<NativeInt>((0 - Address(d)) & 15);
  if (lead != 0) {
    SmallCopy(s, d, lead);
    s += lead;
    d += lead;
    count -= lead;
  }
  const NativeInt pieces = count & ~NativeInt{15};
  const NativeInt blockBytes = pieces & ~NativeInt{127};
  const bool alignedSource = IsAligned(s);
  if (UsesStreamingStores(blockBytes)) {
    if (alignedSource)
      CopyBlocks<true, true>(s, d, blockBytes);
    else
      CopyBlocks<false, true>(s, d, blockBytes);
  } else {
    if (alignedSource)
      CopyBlocks<true, false>(s, d, blockBytes);
    else
      CopyBlocks<false, false>(s, d, blockBytes);
  }
  for (NativeInt o = blockBytes; o < pieces; o += 16) StoreA(d + o, LoadU(s + o));
  SmallCopy(s + pieces, d + pieces, count - pieces);
}

// Source above the destination, or no overlap; count above 36.
QB_NO_LIBRARY_CALLS void CopyForward(const TByte* s, TByte* d, NativeInt count) {
  if (count <= 68) {
    const __m128i a = LoadU(s), b = LoadU(s + 16);
    StoreU(d, a);
    StoreU(d + 16, b);
    SmallCopyUp(s + 32, d + 32, count - 32);
    return;
  }
  if (count >= 2048) {
    CopyForwardLarge(s, d, count);
    return;
  }
  // The kept first 16 bytes cover what lies below the first aligned destination.
  const __m128i head = LoadU(s);
  NativeInt o = static_cast<NativeInt>((0 - Address(d)) & 15);
  for (; o + 32 <= count; o += 32) {
    const __m128i a = LoadU(s + o), b = LoadU(s + o + 16);
    StoreA(d + o, a);
    StoreA(d + o + 16, b);
  }
  StoreU(d, head);
  SmallCopy(s + o, d + o, count - o);
}

// Destination inside the source range; count above 36.
QB_NO_LIBRARY_CALLS void CopyBackward(const TByte* s, TByte* d, NativeInt count) {
  if (count <= 68) {
    const __m128i a = LoadU(s + count - 32), b = LoadU(s + count - 16);
    StoreU(d + count - 32, a);
    StoreU(d + count - 16, b);
    SmallCopyDown(s, d, count - 32);
    return;
  }
  // The kept last 16 bytes cover what lies above the last aligned destination.
  const __m128i tail = LoadU(s + count - 16);
  NativeInt end = static_cast<NativeInt>(((Address(d) + static_cast<NativeUInt>(count)) & ~NativeUInt{15}) - Address(d));
  for (; end >= 32; end -= 32) {
    const __m128i a = LoadU(s + end - 32), b = LoadU(s + end - 16);
    StoreA(d + end - 32, a);
    StoreA(d + end - 16, b);
  }
  StoreU(d + count - 16, tail);
  SmallCopyDown(s, d, end);
}

}  // namespace

// ---- streaming threshold ----

void SetStreamingThreshold(std::uint32_t l2KB) {
  streamingThreshold = -(static_cast<NativeInt>(l2KB / 16) * 1024);
}

NativeInt StreamingThreshold() { return streamingThreshold; }

bool UsesStreamingStores(NativeInt blockBytes) { return -(blockBytes / 8) < streamingThreshold; }

// ---- copy and fill ----

void MoveSSE(const void* source, void* destination, NativeInt count) {
  const auto* s = static_cast<const TByte*>(source);
  auto* d = static_cast<TByte*>(destination);
  if (count <= 0 || s == d) return;
  if (count <= 36) {
    SmallCopy(s, d, count);
    return;
  }
  if (Address(s) > Address(d) || Address(d) - Address(s) >= static_cast<NativeUInt>(count))
    CopyForward(s, d, count);
  else
    CopyBackward(s, d, count);
}

QB_NO_LIBRARY_CALLS void FillCharSSE(void* destination, NativeInt count, std::uint8_t value) {
  auto* d = static_cast<TByte*>(destination);
  if (count <= 0) return;
  if (count < 16) {
    const auto pair = static_cast<std::uint16_t>(value * 0x0101u);
    NativeInt i = 0;
    for (; i + 2 <= count; i += 2) Store2(d + i, pair);
    if (i < count) d[i] = value;
    return;
  }
  const __m128i v = _mm_set1_epi8(static_cast<char>(value));
  StoreU(d, v);
  StoreU(d + count - 16, v);
  // A destination that is not aligned is filled with unaligned stores throughout.
  if (IsAligned(d)) {
    for (NativeInt o = 0; o < count - 15; o += 16) StoreA(d + o, v);
  } else {
    for (NativeInt o = 0; o < count - 15; o += 16) StoreU(d + o, v);
  }
}
