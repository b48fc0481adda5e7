// The entry points of the window's library (libquillbar-window.so): everything that
// needs Qt. The executables load it only to open the main window or to draw a chart,
// so that a benchmark's or a validation's child never loads or binds Qt. This header
// includes no Qt.
#pragma once
#include <string>
#include <vector>

#include "platform/MemoryManager.h"

constexpr const char* WindowLibraryName = "libquillbar-window.so";
constexpr const char* WindowEntryPointsExport = "QuillbarWindowEntryPoints";

struct TWindowEntryPoints {
  // The main window, with its batch switches; returns the exit code.
  int (*RunMainWindow)(int argc, char** argv);
  // The console's --export-chart with its arguments; returns the exit code.
  int (*ExportChartCommand)(const std::vector<std::string>& args);
  // The lines of --help that list the batch switches.
  std::vector<std::string> (*BatchSwitchHelp)();
};

// The library's one export: binds the library's heap calls to the executable's table
// (the manager it links) and returns the entry points.
extern "C" const TWindowEntryPoints* QuillbarWindowEntryPoints(const TMemoryManagerEntryPoints& table);

// The console's --export-chart (ChartExportCommand.cpp).
int ExportChartCommand(const std::vector<std::string>& args);
