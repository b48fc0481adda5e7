// Loading a shared library by name and calling its exports.
#pragma once
#include <string>

using TLibraryHandle = void*;

// Loads a library; a bare name is looked for through the executable's run path and
// the system's library search. Null when it cannot be loaded.
TLibraryHandle LoadLibrary(const std::string& name);

// The address of an export, or null when the library has none of that name.
void* GetProcAddress(TLibraryHandle library, const char* exportName);

// Why the last LoadLibrary or GetProcAddress of the calling thread failed.
std::string LibraryError();

// Unloads a library loaded by LoadLibrary.
void FreeLibrary(TLibraryHandle library);
