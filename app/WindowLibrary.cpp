#include "app/WindowLibrary.h"

#include "platform/Errors.h"
#include "platform/Library.h"

const TWindowEntryPoints& WindowLibrary() {
  static const TWindowEntryPoints* entryPoints = nullptr;
  if (entryPoints != nullptr) return *entryPoints;
  // Kept loaded for the rest of the process.
  const TLibraryHandle library = LoadLibrary(WindowLibraryName);
  if (library == nullptr)
    throw EQuillbarError(std::string("The main window's library could not be loaded: ") + LibraryError());
  const auto entry = reinterpret_cast<const TWindowEntryPoints* (*)(const TMemoryManagerEntryPoints&)>(
      GetProcAddress(library, WindowEntryPointsExport));
  if (entry == nullptr)
    throw EQuillbarError(std::string("The main window's library has no entry points: ") + LibraryError());
  entryPoints = entry(MemoryManager);
  return *entryPoints;
}
