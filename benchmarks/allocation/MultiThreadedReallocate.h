// The real-world mix spread over ten worker threads that reallocate and use.
#pragma once

#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TMultiThreadReallocateBenchmark);
