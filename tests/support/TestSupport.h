// Small pieces shared by the tests: the built managers and their executables, scratch
// folders, and a run host that collects what a run shows.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "framework/RunProtocol.h"

// The managers this build made an executable for, in build order.
std::vector<std::string> BuiltManagers();

// build/bin/quillbar-vu-<manager>.
std::string ManagerExecutable(const std::string& manager);

// A folder of its own under the temporary folder, removed with everything in it at
// the end; optionally the current folder for its lifetime.
class TScratchFolder {
 public:
  explicit TScratchFolder(bool makeCurrent = false);
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  // The folder with a trailing '/'.
  std::string Path() const { return path_.string() + "/"; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Copies a built executable into the folder (so that its results and summary files
  // land here) and returns the copy's path.
  std::string CopyExecutable(const std::string& executable) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path savedCurrent_;
};

// Collects the progress lines and the records of runs.
struct TCollectingRunHost : TRunHost {
  std::vector<std::string> Lines;
  std::vector<TRunRecord> Records;
  int Pumps = 0;
  int PageShown = 0;
  void ShowProgressPage() override { ++PageShown; }
  void AppendProgressLine(const std::string& line) override { Lines.push_back(line); }
  void ReplaceLastProgressLine(const std::string& line) override { Lines.back() = line; }
  void Pump() override { ++Pumps; }
  void RecordResult(const TRunRecord& record) override { Records.push_back(record); }
};
