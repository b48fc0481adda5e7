/*
 * Wraps the dynamic loader; RTLD_NOW makes unresolved functions fail the load, not a later call.
 */
#include "platform/Library.h"

#include <dlfcn.h>

TLibraryHandle LoadLibrary(const std::string& name) { return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* GetProcAddress(TLibraryHandle library, const char* exportName) { return dlsym(library, exportName); }

void FreeLibrary(TLibraryHandle library) { dlclose(library); }
