// Runs a program with an exact environment, as the recorder tests need it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillbar::recorder::test {

struct RunOptions {
  std::vector<std::string> argv;
  std::vector<std::string> env;  // the whole environment, NAME=value
  std::string cwd;               // empty: the test's own folder
  bool closeStandardStreams = false;
  std::string outputFile;  // standard output and error go here when set
};

// The exit status of the program (0..255), or -1 when it could not be run or
// ended by a signal.
int runProgram(const RunOptions &options);

std::string readText(const std::string &file);

// A fresh folder under the system's temporary folder.
std::string makeTempDir(const std::string &tag);

void removeTree(const std::string &dir);

// A test with a fresh temporary folder of its own, removed at its end.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeTempDir("recorder"); }
  void TearDown() override { removeTree(dir); }
  std::string dir;
};

template <class Param>
class InTempDirWith : public InTempDir, public ::testing::WithParamInterface<Param> {};

// True when some line of text holds both pieces, the first before the second.
bool hasLineWith(const std::string &text, const std::string &first, const std::string &second);

// Runs the program's --check-log on a log; true when it exits 0 saying the
// replays play the log. The program's output goes to output.
bool replayCheckAccepts(const std::string &program, const std::string &log, std::string &output);

}  // namespace quillbar::recorder::test
