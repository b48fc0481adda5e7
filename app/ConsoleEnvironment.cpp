// --environment: the lines of the Environment tab, the processor's family in decimal
// below its line, the kernel release below the operating-system line, then the
// processor XML fragment.
#include <cstdio>

#include "app/ConsoleCommands.h"
#include "sysinfo/SystemInfoUnit.h"

int ConsoleEnvironment(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "--environment takes no arguments\n");
    return 2;
  }
  const std::string processor = ProcessorDescription();
  const std::string decimal = ProcessorFamilyInDecimal();
  const std::string os = OSDescription();
  const std::string kernel = KernelReleaseLine();
  const std::string fragment = ProcessorXmlFragment();
  std::printf("%s\n", processor.c_str());
  if (!decimal.empty()) std::printf("%s\n", decimal.c_str());
  std::printf("\n%s\n%s\n%s\n", os.c_str(), kernel.c_str(), fragment.c_str());
  return 0;
}
