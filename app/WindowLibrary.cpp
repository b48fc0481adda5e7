#include "app/WindowLibrary.h"

#include "BuildConstants.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Library.h"

namespace {

// By full path from the program's folder, then the installed program's library folder:
// a sanitizer runtime that intercepts the loader would not see the run path.
TLibraryHandle LoadWindowLibrary() {
  for (const std::string& folder : {ProgramFolder(), ProgramFolder() + QB_INSTALLED_LIBS_FROM_BIN})
    if (FileExists(folder + WindowLibraryName)) return LoadLibrary(folder + WindowLibraryName);
  return LoadLibrary(WindowLibraryName);
}

}  // namespace

const TWindowEntryPoints& WindowLibrary() {
  static const TWindowEntryPoints* entryPoints = nullptr;
  if (entryPoints != nullptr) return *entryPoints;
  // Kept loaded for the rest of the process.
  const TLibraryHandle library = LoadWindowLibrary();
  if (library == nullptr)
    throw EQuillbarError(std::string("The main window's library could not be loaded: ") + LibraryError());
  const auto entry = reinterpret_cast<const TWindowEntryPoints* (*)(const TMemoryManagerEntryPoints&)>(
      GetProcAddress(library, WindowEntryPointsExport));
  if (entry == nullptr)
    throw EQuillbarError(std::string("The main window's library has no entry points: ") + LibraryError());
  entryPoints = entry(MemoryManager);
  return *entryPoints;
}
