// One dynamic array grown by one 8-byte element at a time, as a debug-information
// reader does.
#pragma once

#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TArrayUpsizeSingleThread);
