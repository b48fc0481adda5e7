// The real-world mix spread over ten worker threads that allocate, use and free.
#pragma once

#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TMultiThreadAllocateAndFreeBenchmark);
