// The reference-counted dynamic array. Block layout: reference count (int32),
// length (int32), the elements; the array points at element 0, 8 bytes into the block.
// Elements of a managed type (strings, arrays) are released when they leave the array.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/ManagedString.h"
#include "platform/Errors.h"
#include "platform/MemoryManager.h"

struct TArrayHeader {
  std::int32_t RefCount;
  std::int32_t Length;
};
constexpr NativeInt ArrayHeaderSize = sizeof(TArrayHeader);

template <class T>
class TDynArray;

// How an element type is copied and released; plain types are bytes.
template <class T>
struct TElementTraits {
  static constexpr bool Managed = false;
  static void Release(T&) {}
  static void CopyInto(T& destination, const T& source) { destination = source; }
};

template <>
struct TElementTraits<TString> {
  static constexpr bool Managed = true;
  static void Release(TString& s) { s.Release(); }
  static void CopyInto(TString& destination, const TString& source) { destination.Assign(source); }
};

template <class U>
struct TElementTraits<TDynArray<U>> {
  static constexpr bool Managed = true;
  static void Release(TDynArray<U>& a) { a.Clear(); }
  static void CopyInto(TDynArray<U>& destination, const TDynArray<U>& source) {
    destination.ShareFrom(source);
  }
};

template <class T>
class TDynArray {
  using Traits = TElementTraits<T>;

 public:
  TDynArray() = default;
  TDynArray(const TDynArray&) = delete;
  TDynArray& operator=(const TDynArray&) = delete;
  TDynArray(TDynArray&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ~TDynArray() { Clear(); }

  NativeInt Length() const { return p_ ? Header()->Length : 0; }
  NativeInt High() const { return Length() - 1; }
  std::int32_t RefCount() const { return p_ ? Header()->RefCount : 0; }
  bool Empty() const { return p_ == nullptr; }
  T& operator[](NativeInt i) { return p_[i]; }
  const T& operator[](NativeInt i) const { return p_[i]; }
  T* Data() { return p_; }
  const T* Data() const { return p_; }
  void* Block() const { return p_ ? reinterpret_cast<char*>(p_) - ArrayHeaderSize : nullptr; }

  // One dimension.
  void SetLength(NativeInt n) {
    // One unsigned comparison refuses a negative length and one too long for the block.
    if (static_cast<NativeUInt>(n) > MaximumLength) [[unlikely]] RaiseRangeError();
    if (n == 0) {
      Clear();
      return;
    }
    const NativeInt size = n * ElementSize + ArrayHeaderSize;
    NativeInt oldLength = 0;
    char* block;
    if (p_ == nullptr) {
      block = static_cast<char*>(GetMem(size));
      reinterpret_cast<TArrayHeader*>(block)->RefCount = 1;
    } else {
      oldLength = Header()->Length;
      if (Header()->RefCount != 1) [[unlikely]] {
        block = CopyShared(n, size);
      } else {
        if constexpr (Traits::Managed)
          for (NativeInt i = n; i < oldLength; ++i) Traits::Release(p_[i]);
        // The unique block is resized in place; its reference count stays 1.
        void* raw = Block();
        ReallocMem(raw, size);
        block = static_cast<char*>(raw);
      }
    }
    reinterpret_cast<TArrayHeader*>(block)->Length = static_cast<std::int32_t>(n);
    p_ = reinterpret_cast<T*>(block + ArrayHeaderSize);
    if (n > oldLength) ZeroFill(p_ + oldLength, n - oldLength);
  }

  // Several dimensions: the outer array first, then every element, first to last.
  template <class... Inner>
    requires(sizeof...(Inner) > 0)
  void SetLength(NativeInt n, Inner... inner) {
    SetLength(n);
    for (NativeInt i = 0; i < n; ++i) p_[i].SetLength(inner...);
  }

  void Clear() {
    T* old = p_;
    if (old == nullptr) return;
    p_ = nullptr;
    auto* header = reinterpret_cast<TArrayHeader*>(reinterpret_cast<char*>(old) - ArrayHeaderSize);
    if (std::atomic_ref<std::int32_t>(header->RefCount).fetch_sub(1) == 1) {
      if constexpr (Traits::Managed)
        for (NativeInt i = 0; i < header->Length; ++i) Traits::Release(old[i]);
      FreeMem(header);
    }
  }

  // Another reference to the same block (assignment of arrays shares them).
  void ShareFrom(const TDynArray& source) {
    if (source.p_ == p_) return;
    if (source.p_) std::atomic_ref<std::int32_t>(source.Header()->RefCount).fetch_add(1);
    Clear();
    p_ = source.p_;
  }

 private:
  TArrayHeader* Header() const {
    return reinterpret_cast<TArrayHeader*>(reinterpret_cast<char*>(p_) - ArrayHeaderSize);
  }
  static constexpr NativeInt ElementSize = static_cast<NativeInt>(sizeof(T));
  static constexpr NativeUInt MaximumLength =
      static_cast<NativeUInt>(std::min<NativeInt>((INTPTR_MAX - ArrayHeaderSize) / ElementSize, INT32_MAX));

  // A shared array's new block: the old block stays with its other owners, and the
  // first min(old length, n) elements are copied, managed ones with a new reference.
  [[gnu::noinline]] char* CopyShared(NativeInt n, NativeInt size) {
    T* old = p_;
    const NativeInt oldLength = Header()->Length;
    std::atomic_ref<std::int32_t>(Header()->RefCount).fetch_sub(1);
    char* block = static_cast<char*>(GetMem(size));
    reinterpret_cast<TArrayHeader*>(block)->RefCount = 1;
    T* fresh = reinterpret_cast<T*>(block + ArrayHeaderSize);
    const NativeInt keep = oldLength < n ? oldLength : n;
    if constexpr (Traits::Managed) {
      std::memset(static_cast<void*>(fresh), 0, static_cast<std::size_t>(keep) * sizeof(T));
      for (NativeInt i = 0; i < keep; ++i) Traits::CopyInto(fresh[i], old[i]);
    } else {
      std::memcpy(static_cast<void*>(fresh), old, static_cast<std::size_t>(keep) * sizeof(T));
    }
    return block;
  }

  // The elements a step adds are zeroed in place: most steps add one element, or a
  // few bytes (stored as two overlapping stores of a width that fits), for which a
  // library call would cost more than the zeroing. Longer runs go to memset.
  static void ZeroFill(T* first, NativeInt count) {
    char* at = reinterpret_cast<char*>(first);
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(T);
    if (count == 1) {
      StoreZero<sizeof(T)>(at);
    } else if (bytes > 32) {
      std::memset(at, 0, bytes);
    } else if (bytes >= 8) {
      StoreZero<8>(at);
      StoreZero<8>(at + bytes - 8);
      if (bytes > 16) {
        StoreZero<8>(at + 8);
        StoreZero<8>(at + bytes - 16);
      }
    } else if (bytes >= 4) {
      StoreZero<4>(at);
      StoreZero<4>(at + bytes - 4);
    } else if (bytes >= 2) {
      StoreZero<2>(at);
      StoreZero<2>(at + bytes - 2);
    }
  }
  template <std::size_t Width>
  static void StoreZero(char* at) {
    constexpr char zero[Width] = {};
    std::memcpy(at, zero, Width);
  }

  T* p_ = nullptr;
};
