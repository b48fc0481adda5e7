// The real-world mix on the benchmark thread: allocate, use and free.
#pragma once

#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TSingleThreadAllocateAndFreeBenchmark);
