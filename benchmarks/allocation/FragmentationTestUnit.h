// Large array growth interleaved with tiny strings: how well the memory manager
// resists address-space fragmentation.
#pragma once

#include "framework/BenchmarkClassUnit.h"
#include "framework/DynamicArray.h"
#include "framework/ManagedString.h"

class TFragmentationTest : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();

  // The growing array of the passes; the last pass's array stays until destruction.
  TDynArray<TString> Strings;
};
