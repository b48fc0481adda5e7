// The reference-counted byte string. Its memory-manager traffic is part of what the
// benchmarks measure, so every operation makes exactly the calls described here.
// Block layout: reference count (int32), length (int32), characters, zero byte; the
// string points at the first character, 8 bytes into the block.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/MemoryManager.h"

struct TStringHeader {
  std::int32_t RefCount;  // -1 for a constant
  std::int32_t Length;
};
constexpr NativeInt StringHeaderSize = sizeof(TStringHeader);
static_assert(StringHeaderSize == 8);

// A constant string built into the program: same layout, reference count -1.
template <std::size_t N>
struct TStringLiteral {
  std::int32_t RefCount = -1;
  std::int32_t Length = static_cast<std::int32_t>(N - 1);
  char Chars[N] = {};
  constexpr TStringLiteral(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) Chars[i] = text[i];
  }
};

class TString {
 public:
  TString() = default;
  // A local variable holding a constant shares it.
  template <std::size_t N>
  TString(const TStringLiteral<N>& constant) : p_(const_cast<char*>(constant.Chars)) {}
  TString(TString&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  TString& operator=(TString&& other) noexcept {
    if (this != &other) {
      Release();
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }
  TString(const TString&) = delete;
  TString& operator=(const TString&) = delete;
  ~TString() { Release(); }

  // A new string of n uninitialised characters (New(n)).
  static TString New(NativeInt n);

  // Assign to a field, global, element or result: a constant gets a private copy.
  void Assign(const TString& source);
  template <std::size_t N>
  void Assign(const TStringLiteral<N>& constant) {
    TString local(constant);
    Assign(local);
  }
  // Assign to a local variable: a constant is shared, nothing allocated.
  void AssignLocal(const TString& source);
  template <std::size_t N>
  void AssignLocal(const TStringLiteral<N>& constant) {
    TString local(constant);
    AssignLocal(local);
  }

  void SetLength(NativeInt n);
  void Append(const TString& tail);  // *this := *this + tail
  // d := a + b, with every aliasing case of the string rules.
  static void Concat(TString& d, const TString& a, const TString& b);
  void MakeUnique();
  void Release();

  bool Empty() const { return p_ == nullptr; }
  std::int32_t Length() const { return p_ ? Header()->Length : 0; }
  std::int32_t RefCount() const { return p_ ? Header()->RefCount : 0; }
  bool IsConstant() const { return p_ && Header()->RefCount < 0; }
  char* Data() { return p_; }
  const char* Data() const { return p_; }
  // The start of the block (null for the empty string).
  void* Block() const { return p_ ? p_ - StringHeaderSize : nullptr; }
  // 0-based character access; no call.
  char& operator[](NativeInt i) { return p_[i]; }
  char operator[](NativeInt i) const { return p_[i]; }

 private:
  TStringHeader* Header() const { return reinterpret_cast<TStringHeader*>(p_ - StringHeaderSize); }
  void ReplaceWith(char* value);  // atomic swap, then release of the old value
  static void ReleasePointer(char* p);
  static void AddRef(char* p);

  char* p_ = nullptr;
};
static_assert(sizeof(TString) == sizeof(void*));

// Releases n consecutive string variables, first to last.
void ReleaseStringRun(TString* first, NativeInt count);
