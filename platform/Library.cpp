/*
 * Thin wrappers over the dynamic loader's calls.
 */
#include "platform/Library.h"

#include <dlfcn.h>

TLibraryHandle LoadLibrary(const std::string& name) { return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* GetProcAddress(TLibraryHandle library, const char* exportName) { return dlsym(library, exportName); }

std::string LibraryError() {
  // dlerror clears the error it returns, so asking twice gives "no error".
  const char* error = dlerror();
  return error == nullptr ? "no error" : error;
}

void FreeLibrary(TLibraryHandle library) { dlclose(library); }
