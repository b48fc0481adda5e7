// Large strings shrunk to one character at once: whether the memory manager gives
// back the space of downsized blocks.
#pragma once

#include "framework/BenchmarkClassUnit.h"
#include "framework/DynamicArray.h"
#include "framework/ManagedString.h"

class TDownsizeTest : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();

  // The shrunk strings; they stay until destruction.
  TDynArray<TString> Strings;
};
