// The reference-counted dynamic array. Block layout: reference count (int32),
// length (int32), the elements; the array points at element 0, 8 bytes into the block.
// Elements of a managed type (strings, arrays) are released when they leave the array.
#pragma once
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
    if (n < 0) throw ERangeError();
    if (n == 0) {
      Clear();
      return;
    }
    constexpr NativeInt elementSize = static_cast<NativeInt>(sizeof(T));
    if (n > (INTPTR_MAX - ArrayHeaderSize) / elementSize || n > INT32_MAX) throw ERangeError();
    const NativeInt size = n * elementSize + ArrayHeaderSize;
    const NativeInt oldLength = Length();
    char* block;
    if (p_ != nullptr && Header()->RefCount != 1) {
      // Shared: the old block stays with its other owners.
      T* old = p_;
      std::atomic_ref<std::int32_t>(Header()->RefCount).fetch_sub(1);
      block = static_cast<char*>(GetMem(size));
      T* fresh = reinterpret_cast<T*>(block + ArrayHeaderSize);
      const NativeInt keep = oldLength < n ? oldLength : n;
      if constexpr (Traits::Managed) {
        std::memset(static_cast<void*>(fresh), 0, static_cast<std::size_t>(keep) * sizeof(T));
        for (NativeInt i = 0; i < keep; ++i) Traits::CopyInto(fresh[i], old[i]);
      } else {
        std::memcpy(static_cast<void*>(fresh), old, static_cast<std::size_t>(keep) * sizeof(T));
      }
    } else {
      if constexpr (Traits::Managed)
        for (NativeInt i = n; i < oldLength; ++i) Traits::Release(p_[i]);
      void* raw = Block();
      ReallocMem(raw, size);
      block = static_cast<char*>(raw);
    }
    auto* header = reinterpret_cast<TArrayHeader*>(block);
    header->RefCount = 1;
    header->Length = static_cast<std::int32_t>(n);
    p_ = reinterpret_cast<T*>(block + ArrayHeaderSize);
    if (n > oldLength)
      std::memset(static_cast<void*>(p_ + oldLength), 0, static_cast<std::size_t>(n - oldLength) * sizeof(T));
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
  T* p_ = nullptr;
};
