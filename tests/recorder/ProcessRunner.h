// Runs a program with an exact environment, as the recorder tests need it.
#pragma once

#include <string>
#include <vector>

namespace quillbar::recorder::test {

struct RunOptions {
    std::vector<std::string> argv;
    std::vector<std::string> env;  // the whole environment, NAME=value
    std::string cwd;               // empty: the test's own folder
    bool closeStandardStreams = false;
    std::string outputFile;        // standard output and error go here when set
};

// The exit status of the program (0..255), or -1 when it could not be run or
// ended by a signal.
int runProgram(const RunOptions &options);

std::string readText(const std::string &file);

// A fresh folder under the system's temporary folder.
std::string makeTempDir(const std::string &tag);

void removeTree(const std::string &dir);

} // namespace quillbar::recorder::test
