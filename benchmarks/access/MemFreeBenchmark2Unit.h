// MemFree2: the address space that one idle worker thread costs.
#pragma once
#include <cstdint>

#include "benchmarks/access/BenchmarkWorkers.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TMemFreeThreads2);

namespace MemFreeBenchmark2Unit {

constexpr std::uint32_t PauseMs = 100;

// Sleeps, then samples the usage once.
class TMemFreeThread2 : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace MemFreeBenchmark2Unit
