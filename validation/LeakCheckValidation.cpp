// The leak check: a library with its own memory manager leaks through it, and
// unloading the library must give the address space back.
#include "framework/BuildNames.h"
#include "platform/AddressSpace.h"
#include "platform/Library.h"
#include "validation/ValidationProcedures.h"

std::string TestLibraryName() {
  return std::string("MMUsageDLL_") + CompilerName + "_" + TestLibraryMMName() + ".so";
}

bool LeakCheck(const std::string& libraryName) {
  const std::uint32_t before = GetAddressSpaceUsageKB();
  const TLibraryHandle library = LoadLibrary(libraryName);
  if (library == nullptr) return false;
  auto* leakSomeMemory = reinterpret_cast<void (*)()>(GetProcAddress(library, "LeakSomeMemory"));
  if (leakSomeMemory == nullptr) {
    FreeLibrary(library);
    return false;
  }
  leakSomeMemory();
  FreeLibrary(library);
  const std::uint32_t after = GetAddressSpaceUsageKB();
  // Unsigned: a usage below the one before fails too.
  return after - before < 4u;
}

// Unloading the test library gives back the address space that its leak took.
bool Validate27(TMMValidation&) { return LeakCheck(TestLibraryName()); }
