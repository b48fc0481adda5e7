// MemFree1: the address space a manager keeps ten seconds after heavy work has been
// undone, sampled once by one worker.
#pragma once
#include <cstdint>

#include "benchmarks/access/BenchmarkWorkers.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TMemFreeThreads1);

namespace MemFreeBenchmark1Unit {

constexpr NativeInt BlockCount = 600000;
constexpr std::uint32_t PauseMs = 10 * 1000;

// The heavy work: BlockCount blocks whose sizes rise by 0.001 byte per block from 1
// to 601 bytes, held in one pointer array, then freed in order with the array.
void AllocateAndFreeRisingBlocks();

// The heavy work, the pause, and the run's only sample.
class TMemFreeThread1 : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace MemFreeBenchmark1Unit
