// The preload build end to end: with a Debian library it fails the validations that
// the build linking the same manager fails, and make compare with a two-line allocator
// list adds exactly those two managers to the results and the scores.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string LibFolder = "/usr/lib/x86_64-linux-gnu/";

// The names of the "Failed Validations: " line of a list run.
std::set<std::string> FailedValidations(const std::string& output) {
  std::set<std::string> names;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Failed Validations: ", 0) != 0) continue;
    std::istringstream list(line.substr(20));
    for (std::string name; std::getline(list, name, ';');)
      if (!name.empty()) names.insert(name);
  }
  return names;
}

std::set<std::string> Without(std::set<std::string> names, const std::set<std::string>& left) {
  for (const std::string& name : left) names.erase(name);
  return names;
}

std::string Joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "nothing" : text;
}

struct TLibraryCase {
  std::string Library;
  std::string Linked;                // the build that links the same manager
  std::set<std::string> Varying;     // outcomes that differ between runs of one build
  bool LinkedLeakLibraryDestroysItsInstance;
};

void PrintTo(const TLibraryCase& c, std::ostream* out) { *out << c.Library; }

class PreloadValidationLists : public testing::TestWithParam<TLibraryCase> {};

TEST_P(PreloadValidationLists, FailWhatTheLinkedBuildFails) {
  const TLibraryCase& c = GetParam();
  for (const char* list : {"--validate", "--extra-validate"}) {
    const TChildResult linked = RunChild({ManagerExecutable(c.Linked), list}, {"QUILLBAR_ADDRESS_SPACE="});
    const TChildResult preload =
        RunChild({ManagerExecutable("preload"), "--allocator", c.Library, list}, {"QUILLBAR_ADDRESS_SPACE="});
    ASSERT_TRUE(linked.ExitCode == 0 || linked.ExitCode == 1) << linked.Stdout << linked.Stderr;
    ASSERT_TRUE(preload.ExitCode == 0 || preload.ExitCode == 1) << preload.Stdout << preload.Stderr;
    std::set<std::string> linkedFailed = FailedValidations(linked.Stdout);
    std::set<std::string> preloadFailed = FailedValidations(preload.Stdout);
    std::printf("%s %s: linked build fails %s, preload build %s\n", c.Library.c_str(), list, Joined(linkedFailed).c_str(),
                Joined(preloadFailed).c_str());
    // The preload build's leak-check library leaks through malloc, so the leak stays
    // where the linked build's library destroys an instance of its own.
    std::set<std::string> ignored = c.Varying;
    if (c.LinkedLeakLibraryDestroysItsInstance) {
      if (std::string(list) == "--extra-validate") {
        EXPECT_TRUE(preloadFailed.count("Validate27")) << preload.Stdout;
      }
      ignored.insert("Validate27");
    }
    EXPECT_EQ(Without(preloadFailed, ignored), Without(linkedFailed, ignored))
        << list << "\nlinked:\n" << linked.Stdout << "\npreload:\n" << preload.Stdout;
  }
}

INSTANTIATE_TEST_SUITE_P(DebianLibraries, PreloadValidationLists,
                         testing::Values(TLibraryCase{LibFolder + "libtcmalloc.so.4", "tcmalloc", {}, false},
                                         TLibraryCase{LibFolder + "libjemalloc.so.2", "jemalloc",
                                                      {"Validate24", "Validate27"}, true}),
                         [](const auto& info) { return info.param.Linked; });

// The managers named in the results file of a folder.
std::set<std::string> ResultManagers(const std::string& glibcCopy) {
  const TChildResult r = RunChild({glibcCopy, "--results"});
  std::set<std::string> names;
  std::istringstream lines(r.Stdout);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    const std::size_t first = line.find('\t');
    names.insert(line.substr(first + 1, line.find('\t', first + 1) - first - 1));
  }
  return names;
}

TEST(PreloadCompare, ATwoLineListAddsExactlyThoseTwoManagers) {
  TScratchFolder scratch;
  const std::string glibc = scratch.CopyExecutableWithWindow(ManagerExecutable("glibc"));
  scratch.CopyExecutable(ManagerExecutable("preload"));
  const std::string list = scratch.File("allocators.txt");
  FILE* f = std::fopen(list.c_str(), "w");
  std::fprintf(f, "# two Debian libraries\ntcmalloc-minimal %slibtcmalloc_minimal.so.4\n\n"
                  "jemalloc-preload %slibjemalloc.so.2\n",
               LibFolder.c_str(), LibFolder.c_str());
  std::fclose(f);
  const std::string linkedName = RunChild({glibc, "--version"}).Stdout;
  const TChildResult r = RunChild({"/bin/sh", std::string(QB_SOURCE_DIR) + "/scripts/compare.sh", scratch.Path()},
                                  {"ALLOCATORS=" + list, "QT_QPA_PLATFORM=offscreen"}, scratch.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Stdout << r.Stderr;
  std::istringstream version(linkedName);
  std::string glibcName;
  std::getline(version, glibcName);
  std::getline(version, glibcName);
  EXPECT_EQ(ResultManagers(glibc), (std::set<std::string>{glibcName, "tcmalloc-minimal", "jemalloc-preload"}));
  const std::string scores = r.Stdout.substr(r.Stdout.find("=== Scores of every manager"));
  for (const std::string& name : {glibcName, std::string("tcmalloc-minimal"), std::string("jemalloc-preload")})
    EXPECT_NE(scores.find(name), std::string::npos) << name << "\n" << scores;
}

}  // namespace
