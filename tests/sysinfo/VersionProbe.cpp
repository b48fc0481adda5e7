// Prints the program version and the file version text of its own file.
#include <cstdio>

#include "platform/Files.h"
#include "sysinfo/SystemInfoUnit.h"

int main() {
  std::printf("%s\n%s\n", ProgramVersion().c_str(), ReadFileVersion(ProgramPath()).Text.c_str());
  return 0;
}
