// Zero-filled allocation on one thread: speed, and a check that every block is zero.
#pragma once

#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TSingleThreadAllocMemBenchmark);
