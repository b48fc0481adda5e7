#include "app/ConsoleFrontEnd.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "framework/BenchmarkChild.h"
#include "results/BenchmarkResults.h"
#include "validation/ValidationChild.h"

bool IsConsoleInvocation(int argc, char** argv) {
  return argc >= 2 && std::strncmp(argv[1], "--", 2) == 0;
}

bool IsChildInvocation(int argc, char** argv) {
  return argc >= 2 && (std::strcmp(argv[1], BenchmarkChildOption) == 0 || std::strcmp(argv[1], ValidationChildOption) == 0);
}

void TConsoleRunHost::AppendProgressLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The console cannot rewrite a line it has printed: the replacement follows it.
void TConsoleRunHost::ReplaceLastProgressLine(const std::string& line) { AppendProgressLine(line); }

void TConsoleRunHost::RecordResult(const TRunRecord& record) { results_.AddRunRecord(record); }

namespace {

void PrintUsage(std::FILE* to) {
  std::fprintf(to, "Usage:\n");
  for (const TConsoleCommand& command : ConsoleCommands())
    if (*command.Usage != 0) std::fprintf(to, "  %s\n", command.Usage);
}

}  // namespace

int RunConsole(int argc, char** argv) {
  const std::string option = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (option == "--help") {
    PrintUsage(stdout);
    return 0;
  }
  for (const TConsoleCommand& command : ConsoleCommands()) {
    if (option != command.Option) continue;
    try {
      return command.Run(args);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Error: %s\n", e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "Unknown option '%s'\n", option.c_str());
  PrintUsage(stderr);
  return 2;
}
