// One executable per memory manager: start-up steps, then the console commands or,
// with other arguments or none, the main window.
#include <cstdio>

#include "app/ConsoleFrontEnd.h"
#include "app/Startup.h"
#include "framework/BenchmarkChild.h"
#include "mm/MemoryManagerBinding.h"

#ifdef QB_HAVE_WINDOW
#include <exception>

#include "app/WindowLibrary.h"
#endif

int main(int argc, char** argv) {
  // Help always works: it needs no manager (the preload build's allocator) prepared.
  if (argc == 2 && std::string(argv[1]) == "--help") return RunConsole(argc, argv);
  const std::string unprepared = PrepareMemoryManager(argc, argv);
  if (!unprepared.empty()) {
    std::fprintf(stderr, "%s\n", unprepared.c_str());
    return 2;
  }
  const std::string failure =
      RunStartupSteps(IsChildInvocation(argc, argv) ? TBudgetUse::Apply : TBudgetUse::HandOn,
                      KeepsUsageTimeline(argc, argv) ? TTimelineUse::Keep : TTimelineUse::None,
                      LatencyChildEvery(argc, argv));
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 3;
  }
  if (IsConsoleInvocation(argc, argv)) return RunConsole(argc, argv);
#ifdef QB_HAVE_WINDOW
  const TWindowEntryPoints* window = nullptr;
  try {
    window = &WindowLibrary();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  return window->RunMainWindow(argc, argv);
#else
  std::fprintf(stderr, "This build has no main window; use --help for the console commands.\n");
  return 2;
#endif
}
