// Runs a command (one of the built executables, usually) and collects its output.
#pragma once
#include <string>
#include <vector>

struct TChildResult {
  int ExitCode = -1;   // exit status, or -1 when killed
  int Signal = 0;      // the signal that ended it, or 0
  std::string Stdout;
  std::string Stderr;
};

// argv[0] is the program path; env entries "NAME=value" are added to the inherited
// environment ("NAME=" with nothing after it removes NAME).
TChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                      const std::string& workingFolder = "");

// Runs argv with the folder read-only: for root, who writes into any folder, through a
// read-only bind mount in a mount namespace of its own; for others without write bits.
TChildResult RunWithFolderReadOnly(const std::string& folder, std::vector<std::string> argv,
                                   const std::vector<std::string>& env = {});
// False when the run could not make its mount namespace (the test then cannot run).
bool ReadOnlyRunPossible(const TChildResult& run);

// Path of a built executable or library in the build's bin folder.
std::string BinPath(const std::string& name);
