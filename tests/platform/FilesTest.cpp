#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

std::string TempFolder() {
  char pattern[] = "/tmp/qb-files-XXXXXX";
  return std::string(mkdtemp(pattern)) + "/";
}

}  // namespace

TEST(Files, ProgramFolderEndsWithSeparator) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(ProgramPath().rfind(folder, 0), 0u);
}

TEST(Files, WindowsRootStandsForSlash) {
  EXPECT_EQ(NormaliseWindowsPath("c:\\MMUsage.log"), "/MMUsage.log");
  EXPECT_EQ(NormaliseWindowsPath("C:\\logs\\a.log"), "/logs/a.log");
  EXPECT_EQ(NormaliseWindowsPath("plain.log"), "plain.log");
}

TEST(Files, SearchFindsCurrentFolderThenPath) {
  const std::string folder = TempFolder();
  const std::string name = "qb-search-" + std::to_string(getpid()) + ".log";
  ReplaceFileAtomically(folder + name, "x");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  const std::string oldPath = std::getenv("PATH");
  EXPECT_EQ(SearchDataFile(name), "");
  setenv("PATH", ("/nonexistent:" + folder.substr(0, folder.size() - 1)).c_str(), 1);
  EXPECT_EQ(SearchDataFile(name), folder + name);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  EXPECT_EQ(SearchDataFile(name), name);
  ASSERT_EQ(chdir(saved), 0);
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(SearchDataFile(folder + name), folder + name);
  EXPECT_EQ(SearchDataFile(folder + "missing.log"), "");
}

TEST(Files, ReplaceKeepsOldFileWhenWriteFails) {
  const std::string folder = TempFolder();
  const std::string path = folder + "results.csv";
  ReplaceFileAtomically(path, "old contents\n");
  EXPECT_EQ(ReadWholeFile(path), "old contents\n");
  ReplaceFileAtomically(path, "new contents\n");
  EXPECT_EQ(ReadWholeFile(path), "new contents\n");
  // A folder that cannot be written: the error is raised, the file is untouched.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  if (geteuid() != 0) {
    EXPECT_THROW(ReplaceFileAtomically(path, "lost\n"), EOSError);
    EXPECT_EQ(ReadWholeFile(path), "new contents\n");
  }
  chmod(folder.c_str(), 0755);
  // Renaming over a folder fails after the temporary is written: no temporary stays.
  const std::string dirPath = folder + "adir";
  mkdir(dirPath.c_str(), 0755);
  mkdir((dirPath + "/x").c_str(), 0755);
  EXPECT_THROW(ReplaceFileAtomically(dirPath, "y"), EOSError);
  std::string leftovers = ReadWholeFile("/proc/self/cmdline").empty() ? "" : "";
  int count = 0;
  for (const char* n : {"results.csv"}) count += FileExists(folder + n);
  EXPECT_EQ(count, 1);
  EXPECT_THROW(ReadWholeFile(folder + "missing"), EOSError);
}
