/*
 * Copies the caller's heap table before handing out the three commands, so none reached through
 * them finds it empty.
 */
#include "ui/WindowEntry.h"

#include "ui/BatchSwitches.h"
#include "ui/BenchmarkForm.h"

extern "C" __attribute__((visibility("default"))) const TWindowEntryPoints* QuillbarWindowEntryPoints(
    const TMemoryManagerEntryPoints& table) {
  MemoryManager = table;
  static const TWindowEntryPoints entryPoints{&RunMainWindow, &ExportChartCommand, &BatchSwitchHelp};
  return &entryPoints;
}
