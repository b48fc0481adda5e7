// --environment: the lines of the Environment tab, then the processor XML fragment.
#include <cstdio>

#include "app/ConsoleCommands.h"
#include "sysinfo/SystemInfoUnit.h"

int ConsoleEnvironment(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "--environment takes no arguments\n");
    return 2;
  }
  const std::string processor = ProcessorDescription();
  const std::string os = OSDescription();
  const std::string fragment = ProcessorXmlFragment();
  std::printf("%s\n\n%s\n%s\n", processor.c_str(), os.c_str(), fragment.c_str());
  return 0;
}
