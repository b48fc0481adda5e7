/*
 * Allocates, shares, resizes and joins strings that live in counted heap blocks, with a null
 * pointer as the empty string. New hands out a block with count 1. The assigning methods first
 * secure a reference to the new value, then swap it in through ReplaceWith, which releases the old
 * one. Writers either own the block alone or copy it first. A negative count marks a constant,
 * which is neither counted nor freed.
 */
#include "framework/ManagedString.h"

#include <climits>
#include <cstring>

#include "platform/Errors.h"

namespace {

std::atomic_ref<std::int32_t> RefOf(char* p) {
  return std::atomic_ref<std::int32_t>(reinterpret_cast<TStringHeader*>(p - StringHeaderSize)->RefCount);
}

}  // namespace

TString TString::New(NativeInt n) {
  TString result;
  if (n <= 0) return result;
  if (n > INT32_MAX - 10) RaiseIntOverflow();
  // Header, characters and zero byte need n + 9 bytes, rounded up to even. For n = 5 the size is
  // 14 and the terminator is byte 13; for n = 4 it is also 14 and the terminator is byte 12, so
  // clearing the last two bytes covers both cases.
  NativeInt size = (n + 10) & ~NativeInt(1);
  auto* block = static_cast<char*>(GetMem(size));
  block[size - 2] = 0;
  block[size - 1] = 0;
  auto* header = reinterpret_cast<TStringHeader*>(block);
  header->RefCount = 1;
  header->Length = static_cast<std::int32_t>(n);
  result.p_ = block + StringHeaderSize;
  return result;
}

void TString::ReleasePointer(char* p) {
  if (p == nullptr) return;
  if (reinterpret_cast<TStringHeader*>(p - StringHeaderSize)->RefCount < 1) return;  // constant
  if (RefOf(p).fetch_sub(1) == 1) FreeMem(p - StringHeaderSize);
}

void TString::AddRef(char* p) { RefOf(p).fetch_add(1); }

void TString::Release() {
  char* old = p_;
  if (old == nullptr) return;
  p_ = nullptr;
  ReleasePointer(old);
}

void TString::ReplaceWith(char* value) {
  char* old = __atomic_exchange_n(&p_, value, __ATOMIC_ACQ_REL);
  ReleasePointer(old);
}

void TString::Assign(const TString& source) {
  char* value = source.p_;
  if (value != nullptr) {
    if (source.IsConstant()) {
      TString copy = New(source.Length());
      std::memcpy(copy.p_, value, static_cast<std::size_t>(source.Length()));
      value = copy.p_;
      // The reference now belongs to value; left in copy, its destructor would free the block.
      copy.p_ = nullptr;
    } else {
      // Counting before ReplaceWith releases keeps the block alive in a self-assignment: 1, 2,
      // then 1 again.
      AddRef(value);
    }
  }
  ReplaceWith(value);
}

void TString::AssignLocal(const TString& source) {
  char* value = source.p_;
  if (value != nullptr && !source.IsConstant()) AddRef(value);
  ReplaceWith(value);
}

void TString::SetLength(NativeInt n) {
  if (n <= 0) {
    Release();
    return;
  }
  if (n > INT32_MAX - 10) RaiseIntOverflow();
  // Only a sole owner may resize in place. Shared blocks and constants (count -1) are copied
  // below.
  if (p_ != nullptr && Header()->RefCount == 1) {
    void* block = Block();
    ReallocMem(block, n + 9);
    p_ = static_cast<char*>(block) + StringHeaderSize;
    Header()->Length = static_cast<std::int32_t>(n);
    p_[n] = 0;
    return;
  }
  TString fresh = New(n);
  NativeInt keep = Length() < n ? Length() : n;
  if (keep > 0) std::memcpy(fresh.p_, p_, static_cast<std::size_t>(keep));
  Release();
  p_ = fresh.p_;
  fresh.p_ = nullptr;
}

void TString::Append(const TString& tail) {
  if (tail.Empty()) return;
  if (Empty()) {
    Assign(tail);
    return;
  }
  const NativeInt oldLength = Length();
  // Read before SetLength, which changes tail's length too when tail is this string.
  const NativeInt tailLength = tail.Length();
  if (oldLength + tailLength > INT32_MAX - 10) RaiseIntOverflow();
  const bool self = &tail == this;
  SetLength(oldLength + tailLength);
  // Appending a string to itself copies from the resized block.
  std::memmove(p_ + oldLength, self ? p_ : tail.p_, static_cast<std::size_t>(tailLength));
}

void TString::Concat(TString& d, const TString& a, const TString& b) {
  if (a.Empty()) {
    d.Assign(b);
  } else if (b.Empty()) {
    d.Assign(a);
  } else if (&a == &d) {
    d.Append(b);
  } else if (&b == &d) {
    // Appending to d would lose b, so the result is built apart and swapped in.
    const NativeInt la = a.Length(), lb = b.Length();
    if (la + lb > INT32_MAX - 10) RaiseIntOverflow();
    TString fresh = New(la + lb);
    std::memcpy(fresh.p_, a.p_, static_cast<std::size_t>(la));
    std::memcpy(fresh.p_ + la, b.p_, static_cast<std::size_t>(lb));
    d.ReplaceWith(fresh.p_);
    fresh.p_ = nullptr;
  } else {
    d.Assign(a);
    d.Append(b);
  }
}

void TString::MakeUnique() {
  // A constant's count is -1, so it is copied here as well.
  if (p_ == nullptr || Header()->RefCount == 1) return;
  TString fresh = New(Length());
  std::memcpy(fresh.p_, p_, static_cast<std::size_t>(Length()));
  char* old = p_;
  p_ = fresh.p_;
  fresh.p_ = nullptr;
  ReleasePointer(old);
}

void ReleaseStringRun(TString* first, NativeInt count) {
  for (NativeInt i = 0; i < count; ++i) first[i].Release();
}
