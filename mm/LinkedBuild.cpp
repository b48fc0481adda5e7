// What the builds that link their manager share: nothing to prepare before start-up,
// and a leak-check library named after the build.
#include "framework/BuildNames.h"
#include "mm/MemoryManagerBinding.h"

std::string PrepareMemoryManager(int&, char**) { return {}; }

const char* TestLibraryMMName() { return MMName; }
