// Build constants naming the memory manager under test and the compiler. The manager's
// names are defined by the binding file that the executable is linked with.
#pragma once
#include "BuildConstants.h"

extern const char* const MMName;        // the build: caption, summary, executable copy
extern const char* const ResultMMName;  // the manager as written into result rows
// The manager part of the leak-check library's file name: MMName, except in a build
// that takes its manager at run time, which has one library for every manager.
const char* TestLibraryMMName();
constexpr const char* CompilerName = QB_COMPILER_NAME;
