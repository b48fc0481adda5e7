// Transient threaded objects: 96 threads started together, each replacing small
// blocks at a high rate.
#pragma once

#include "framework/BenchmarkClassUnit.h"
#include "platform/Thread.h"

QUILLBAR_BENCHMARK(TWildThreads);

namespace WildThreadsBenchmarkUnit {

constexpr int WorkerCount = 96;
constexpr int Passes = 4;
constexpr int SlotCount = 151;
constexpr int StepsPerPass = 100000;

// Created suspended. Each pass fills 151 slots with blocks of 1 .. 151 bytes, then
// 100,000 times frees the block of the next slot in turn and puts a new one of
// 1 .. 256 bytes there, writing its last and first byte, then frees all slots.
class TAWildThread : public TThread {
 public:
  TAWildThread() : TThread(true) {}

 protected:
  void Execute() override;
};

}  // namespace WildThreadsBenchmarkUnit
