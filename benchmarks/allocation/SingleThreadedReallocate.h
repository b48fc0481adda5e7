// The real-world mix on the benchmark thread: reallocate and use.
#pragma once

#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TSingleThreadReallocateBenchmark);
