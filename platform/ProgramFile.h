// A program to record: where a command's program is (a bare name through PATH) and
// whether a preloaded library can reach its heap calls (a dynamically linked ELF file
// or a script, whose interpreter is).
#pragma once
#include <string>

// The program's path: a name with a '/' as it is, a bare name from the folders of
// PATH; empty when no executable file is found.
std::string FindProgram(const std::string& name);

// Why the program cannot load a preloaded library, or the empty text: a statically
// linked ELF file has no program interpreter, and nothing is preloaded into it.
std::string WhyNotPreloadable(const std::string& path);
