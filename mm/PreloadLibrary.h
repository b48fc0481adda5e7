// The allocator library of the preload build: that a path names a shared library, its
// soname, and the memory-manager name made from them.
#pragma once
#include <string>

// The soname of the shared library at path, or its file name when it has none. Raises
// std::runtime_error naming path when the file cannot be read or is no shared library
// for this machine (an object of another kind, a program, another architecture).
std::string SharedLibrarySoname(const std::string& path);

// The library's soname and version, ".so." turned into "-": "libjemalloc.so.2" gives
// "libjemalloc-2"; a file name that extends the soname's version adds to it, so
// "libtcmalloc_minimal.so.4.5.10" (soname "libtcmalloc_minimal.so.4") gives
// "libtcmalloc_minimal-4.5.10".
std::string ManagerNameOfLibrary(const std::string& soname, const std::string& fileName);

// Empty when name can name a manager in the results file, the summary and the file
// names of the build; otherwise the reason.
std::string WhyManagerNameIsInvalid(const std::string& name);

// Empty unless name has the form a linked build gives its own manager ("glibc-2.36",
// "jemalloc-5.3.0": the manager, '-', a dotted version) while the library with that
// soname is not that manager; rows under that name would mix with the linked build's.
std::string WhyManagerNameIsTaken(const std::string& name, const std::string& soname);
