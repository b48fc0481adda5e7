#include "benchmarks/allocation/OrvelDBBenchmarkUnit.h"

std::string TOrvelBenchmarkClass::GetBenchmarkName() const {
  return "OrvelDB with " + std::to_string(GetThreadCount()) + " thread(s)";
}

std::string TOrvelBenchmarkClass::GetBenchmarkDescription() const {
  return "The benchmark taken from the OrvelDB web site. Memory usage was slightly reduced to "
         "accommodate machines with 256MB RAM with up to 8 threads.";
}

TOrvelBenchmark::TOrvelBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

// One descriptor per worker count; the iteration count keeps the total work equal.
template <class TBench, std::int32_t Threads, std::int32_t Iterations>
class TOrvelClassOf final : public TBenchmarkClassOf<TBench, TOrvelBenchmarkClass> {
 public:
  std::int32_t GetThreadCount() const override { return Threads; }
  std::int32_t GetIterationCount() const override { return Iterations; }
};

}  // namespace

const TBenchmarkClass& TOrvelBenchmark1Thread::Class() {
  static const TOrvelClassOf<TOrvelBenchmark1Thread, 1, 1000000> descriptor;
  return descriptor;
}

const TBenchmarkClass& TOrvelBenchmark2Threads::Class() {
  static const TOrvelClassOf<TOrvelBenchmark2Threads, 2, 500000> descriptor;
  return descriptor;
}

const TBenchmarkClass& TOrvelBenchmark4Threads::Class() {
  static const TOrvelClassOf<TOrvelBenchmark4Threads, 4, 250000> descriptor;
  return descriptor;
}

const TBenchmarkClass& TOrvelBenchmark8Threads::Class() {
  static const TOrvelClassOf<TOrvelBenchmark8Threads, 8, 125000> descriptor;
  return descriptor;
}
