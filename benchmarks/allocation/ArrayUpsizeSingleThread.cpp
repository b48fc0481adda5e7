#include "benchmarks/allocation/ArrayUpsizeSingleThread.h"

TArrayUpsizeSingleThread::TArrayUpsizeSingleThread(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TArrayUpsizeSingleThreadClass final : public TBenchmarkClassOf<TArrayUpsizeSingleThread> {
 public:
  std::string GetBenchmarkName() const override { return "Array Upsize 1 thread"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(0); }
};

}  // namespace

const TBenchmarkClass& TArrayUpsizeSingleThread::Class() {
  static const TArrayUpsizeSingleThreadClass descriptor;
  return descriptor;
}
