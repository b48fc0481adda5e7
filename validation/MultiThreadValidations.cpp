// The validations that run worker threads: four threads at different priorities
// working on arrays and strings, and six threads resizing strings.
#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/Random.h"
#include "platform/Clock.h"
#include "validation/ValidationProcedures.h"
#include "validation/ValidationSupport.h"
#include "validation/ValidationThreads.h"

namespace {

// ---- the six checks of TMultiThreadValidateThread ----

template <class TCheck>
bool Trapped(TCheck check) {
  try {
    return check();
  } catch (...) {
    return false;
  }
}

bool CheckLargeArray() {
  TByteArray a;
  if (AddressSpaceFree(104857600)) a.SetLength(104857600);
  return true;
}

bool CheckShrinkGrow() {
  const std::uint64_t free = AvailableAddressSpaceBytes();
  constexpr NativeInt length = 100000;
  constexpr NativeInt steps = 10000;
  constexpr NativeInt step = length / steps;
  TByteArray a;
  if (free >= static_cast<std::uint64_t>(length)) a.SetLength(length);
  for (NativeInt i = 1; i <= steps; ++i) {
    a.SetLength(length - step * i);
    a.SetLength(length - step * i + 1024);
  }
  return true;
}

bool CheckRandomArray() {
  TByteArray a;
  for (int n = 0; n < 10; ++n) {
    const std::uint64_t free = AvailableAddressSpaceBytes();
    const NativeInt s = Random(10000);
    if (free >= static_cast<std::uint64_t>(s)) a.SetLength(s);
  }
  a.SetLength(0);
  return true;
}

bool CheckShortStrings() {
  TDynArray<TString> strings;
  strings.SetLength(1000000);
  for (NativeInt k = 0; k < strings.Length(); ++k) {
    const std::uint64_t free = AvailableAddressSpaceBytes();
    const NativeInt n = Random(25);
    if (free < static_cast<std::uint64_t>(n)) continue;
    TString& s = strings[k];
    s.SetLength(n);
    for (NativeInt i = 0; i < n; ++i) {
      s.MakeUnique();
      s[i] = 'A';
    }
  }
  bool passed = true;
  for (NativeInt k = 0; k < strings.Length(); ++k) {
    const TString& s = strings[k];
    for (NativeInt i = 0; i < s.Length(); ++i) {
      if (s[i] != 'A') {
        passed = false;
        break;
      }
    }
  }
  for (NativeInt k = 0; k < strings.Length(); ++k) strings[k].SetLength(0);
  strings.SetLength(0);
  return passed;
}

// Strings of random lengths from marked to marked + lengthRange - 1: the first pass
// writes "A" into their first marked characters, later passes write "X" behind them;
// after every pass the first marked characters must still be "A". A string that got
// no length in the first pass has no marked characters and stays empty.
bool CheckMarkedStrings(NativeInt count, int passes, std::int32_t lengthRange, NativeInt marked) {
  TDynArray<TString> strings;
  strings.SetLength(count);
  bool passed = true;
  for (int pass = 0; pass < passes; ++pass) {
    for (NativeInt k = 0; k < count; ++k) {
      const std::uint64_t free = AvailableAddressSpaceBytes();
      const NativeInt n = Random(lengthRange) + marked;
      TString& s = strings[k];
      if (free < static_cast<std::uint64_t>(n) || (pass > 0 && s.Empty())) continue;
      s.SetLength(n);
      if (pass == 0)
        std::memset(s.Data(), 'A', static_cast<std::size_t>(marked));
      else if (n > marked + 1)
        std::memset(s.Data() + marked, 'X', static_cast<std::size_t>(n - marked));
    }
    for (NativeInt k = 0; k < count; ++k) {
      const TString& s = strings[k];
      const NativeInt checked = std::min<NativeInt>(marked, s.Length());
      for (NativeInt i = 0; i < checked; ++i)
        if (s[i] != 'A') passed = false;
    }
  }
  for (NativeInt k = 0; k < count; ++k) strings[k].SetLength(0);
  strings.SetLength(0);
  return passed;
}

bool CheckMediumStrings() { return CheckMarkedStrings(10000, 200, 990, 10); }
bool CheckLongStrings() { return CheckMarkedStrings(20, 20, 10485760 - 1024, 1024); }

}  // namespace

void TMultiThreadValidateThread::Execute() {
  Passed = Trapped(&CheckLargeArray) && Trapped(&CheckShrinkGrow) && Trapped(&CheckRandomArray) &&
           Trapped(&CheckShortStrings) && Trapped(&CheckMediumStrings) && Trapped(&CheckLongStrings);
}

void TValidate28Thread::Execute() {
  TString strings[256];
  SetReturnValue(1);
  for (int n = 0; n < 5000; ++n) {
    const std::int32_t i = Random(256);
    TString& s = strings[i];
    const NativeInt oldLength = s.Length();
    const NativeInt newLength = Random(262144);
    s.SetLength(newLength);
    const char c = static_cast<char>(i);
    const NativeInt kept = std::min(oldLength, newLength);
    for (NativeInt k = 0; k < kept; ++k) {
      if (s[k] != c) {
        SetReturnValue(0);
        return;
      }
    }
    if (newLength > oldLength) std::memset(s.Data() + oldLength, c, static_cast<std::size_t>(newLength - oldLength));
  }
}

// ---- the procedures ----

// Four threads at four priorities, started 5 s apart, check arrays and strings.
bool Validate25(TMMValidation&) {
  constexpr TThreadPriority priorities[4] = {TThreadPriority::Lowest, TThreadPriority::Lower,
                                             TThreadPriority::Normal, TThreadPriority::Highest};
  std::unique_ptr<TMultiThreadValidateThread> threads[4];
  for (int i = 0; i < 4; ++i) threads[i].reset(NewThread<TMultiThreadValidateThread>(true));
  for (int i = 0; i < 4; ++i) threads[i]->SetPriority(priorities[i]);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) Sleep(5000);
    threads[i]->Resume();
  }
  bool passed = true;
  for (auto& thread : threads) {
    thread->WaitFor();
    passed = passed && thread->Passed;
    thread.reset();
  }
  return passed;
}

// Six threads resizing strings at once keep every string's content; a thread that
// ended by an error fails, whatever its return value was.
bool Validate28(TMMValidation&) {
  std::unique_ptr<TValidate28Thread> threads[6];
  for (auto& thread : threads) thread.reset(NewThread<TValidate28Thread>(false));
  bool passed = true;
  for (auto& thread : threads) {
    const int returnValue = thread->WaitFor();
    passed = passed && returnValue != 0 && thread->FatalException() == nullptr;
    thread.reset();
  }
  return passed;
}
