// The registry's content: every benchmark class in its fixed order.
#pragma once

#include "framework/BenchmarkClassUnit.h"

// Registers the 74 classes; runs once at start-up.
void RegisterAllBenchmarks();
