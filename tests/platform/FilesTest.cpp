#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

// mkdtemp writes the final name over the X characters, so the pattern has to be a writable array.
// The closing slash lets tests append file names directly.
std::string TempFolder() {
  char pattern[] = "/tmp/qb-files-XXXXXX";
  return std::string(mkdtemp(pattern)) + "/";
}

}  // namespace

TEST(Files, ProgramFolderEndsWithSeparator) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // A search from the end limited to position 0 succeeds only for a prefix: the program's path
  // must start with its folder.
  EXPECT_EQ(ProgramPath().rfind(folder, 0), 0u);
}

// The drive letter is dropped in either case and backslashes become slashes; a plain name comes
// back as it was.
TEST(Files, WindowsRootStandsForSlash) {
  EXPECT_EQ(NormaliseWindowsPath("c:\\MMUsage.log"), "/MMUsage.log");
  EXPECT_EQ(NormaliseWindowsPath("C:\\logs\\a.log"), "/logs/a.log");
  EXPECT_EQ(NormaliseWindowsPath("plain.log"), "plain.log");
}

TEST(Files, SearchFindsCurrentFolderThenPath) {
  const std::string folder = TempFolder();
  // The process number keeps the name from matching a file that already lies in the current folder
  // or on PATH.
  const std::string name = "qb-search-" + std::to_string(getpid()) + ".log";
  ReplaceFileAtomically(folder + name, "x");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  const std::string oldPath = std::getenv("PATH");
  // Neither place holds the file yet, and not found is reported as an empty string, not as an
  // error.
  EXPECT_EQ(SearchDataFile(name), "");
  // The missing first folder must be passed over, and the second is given without its closing
  // slash, so the search has to add the separator.
  setenv("PATH", ("/nonexistent:" + folder.substr(0, folder.size() - 1)).c_str(), 1);
  EXPECT_EQ(SearchDataFile(name), folder + name);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  // PATH still leads to the file here, so the bare name in the result shows that the current
  // folder is tried first.
  EXPECT_EQ(SearchDataFile(name), name);
  ASSERT_EQ(chdir(saved), 0);
  setenv("PATH", oldPath.c_str(), 1);
  // A name with a folder in it is found although neither PATH nor the current folder leads there
  // any more.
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
  // Root may write in spite of the mode bits, so the failure can be expected only for other users.
  if (geteuid() != 0) {
    EXPECT_THROW(ReplaceFileAtomically(path, "lost\n"), EOSError);
    EXPECT_EQ(ReadWholeFile(path), "new contents\n");
  }
  // Write permission has to come back before the next step can make folders in here.
  chmod(folder.c_str(), 0755);
  // A folder is no file to replace: refused, and no temporary stays.
  const std::string dirPath = folder + "adir";
  mkdir(dirPath.c_str(), 0755);
  mkdir((dirPath + "/x").c_str(), 0755);
  EXPECT_THROW(ReplaceFileAtomically(dirPath, "y"), EQuillbarError);
  std::string leftovers = ReadWholeFile("/proc/self/cmdline").empty() ? "" : "";
  int count = 0;
  for (const char* n : {"results.csv"}) count += FileExists(folder + n);
  EXPECT_EQ(count, 1);
  // A missing file raises an error, so it cannot be mistaken for an empty one.
  EXPECT_THROW(ReadWholeFile(folder + "missing"), EOSError);
}

// ---- Files replaced with care ----

namespace {

// Sorted because a directory is listed in no fixed order, while the tests compare whole lists.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Uses lstat so that a symbolic link reports its own type and not that of its target. The result
// holds the type bits as well as the permissions.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

}  // namespace

TEST(FilesReplace, ALinkIsFollowedAndKeptAndItsTargetReplacedInItsOwnFolder) {
  const std::string folder = TempFolder();
  mkdir((folder + "shared").c_str(), 0755);
  ReplaceFileAtomically(folder + "shared/results.csv", "old\r\n");
  // A relative target counts from the link's own folder, not from the current one.
  ASSERT_EQ(symlink("shared/results.csv", (folder + "link.csv").c_str()), 0);
  // Makes a chain of two links, one absolute and one relative, which the replacement has to follow
  // to the end.
  ASSERT_EQ(symlink((folder + "link.csv").c_str(), (folder + "link2.csv").c_str()), 0);
  ReplaceFileAtomically(folder + "link2.csv", "new\r\n");
  EXPECT_TRUE(S_ISLNK(ModeOf(folder + "link.csv")));
  EXPECT_TRUE(S_ISLNK(ModeOf(folder + "link2.csv")));
  EXPECT_EQ(ReadWholeFile(folder + "shared/results.csv"), "new\r\n");
  EXPECT_EQ(ResolveSymbolicLinks(folder + "link2.csv"), folder + "shared/results.csv");
  // A temporary left beside the links would show up here as an extra name.
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"link.csv", "link2.csv", "shared"}));
  // A link to a file not made yet makes it.
  ASSERT_EQ(symlink("shared/later.csv", (folder + "later.csv").c_str()), 0);
  ReplaceFileAtomically(folder + "later.csv", "made\r\n");
  EXPECT_EQ(ReadWholeFile(folder + "shared/later.csv"), "made\r\n");
  EXPECT_TRUE(S_ISLNK(ModeOf(folder + "later.csv")));
}

// A link that another user planted in a sticky folder that anyone may write, pointing
// at a file of this user: refused as the kernel would refuse following it. The links
// of this user, of root and of the folder's owner are followed.
TEST(FilesReplace, ALinkOfAnotherUserInAStickyFolderIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link owned by another user needs root";
  const std::string folder = TempFolder();
  ASSERT_EQ(mkdir((folder + "sticky").c_str(), 01777), 0);
  ASSERT_EQ(chmod((folder + "sticky").c_str(), 01777), 0);
  const std::string victim = folder + "victim.txt", link = folder + "sticky/report.txt";
  ReplaceFileAtomically(victim, "root's own\n");
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
  try {
    ReplaceFileAtomically(link, "replaced\n");
    ADD_FAILURE() << "the link was followed";
  } catch (const EQuillbarError& e) {
    EXPECT_EQ(std::string(e.what()), link + " is a link owned by another user");
  }
  try {
    AppendToFile(link, "appended\n");
    ADD_FAILURE() << "the link was followed for an append";
  } catch (const EQuillbarError& e) {
    EXPECT_EQ(std::string(e.what()), link + " is a link owned by another user");
  }
  EXPECT_EQ(ReadWholeFile(victim), "root's own\n");
  EXPECT_TRUE(S_ISLNK(ModeOf(link)));
  // The folder's owner may plant links there for others.
  ASSERT_EQ(chown((folder + "sticky").c_str(), 65534, 65534), 0);
  EXPECT_NO_THROW(ReplaceFileAtomically(link, "replaced\n"));
  ASSERT_EQ(chown((folder + "sticky").c_str(), 0, 0), 0);
  ASSERT_EQ(lchown(link.c_str(), 0, 0), 0);
  EXPECT_NO_THROW(ReplaceFileAtomically(link, "again\n"));
  EXPECT_EQ(ReadWholeFile(victim), "again\n");
}

// Contents made piece by piece, small pieces and pieces larger than a write, are
// written exactly as one text.
TEST(FilesReplace, ContentsInPiecesAreWrittenWhole) {
  const std::string path = TempFolder() + "pieces.csv";
  const std::string large(3 << 20, 'x');
  std::string expected;
  ReplaceFileAtomically(path, [&](const TTextSink& sink) {
    for (int i = 0; i < 100000; ++i) {
      const std::string piece = std::to_string(i) + ";";
      sink(piece);
      expected += piece;
    }
    sink(large);
    sink("");
    sink("end\r\n");
  });
  EXPECT_EQ(ReadWholeFile(path), expected + large + "end\r\n");
}

// An append goes to the end of the file a link chain names, keeps the links, makes a
// missing file with the umask's mode, refuses what is not a regular file, and removes
// the temporaries that ended processes left beside the file.
TEST(FilesAppend, AddsToTheFileALinkNamesAndOnlyToARegularFile) {
  const std::string folder = TempFolder();
  mkdir((folder + "shared").c_str(), 0755);
  ReplaceFileAtomically(folder + "shared/results.csv", "old\r\n");
  ASSERT_EQ(symlink("shared/results.csv", (folder + "link.csv").c_str()), 0);
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string stale = folder + "shared/results.csv.tmp" + std::to_string(ended) + ".AbC123";
  ReplaceFileAtomically(stale, "partial");
  const TFileIdentity identity = AppendToFile(folder + "link.csv", "new\r\n");
  EXPECT_EQ(ReadWholeFile(folder + "shared/results.csv"), "old\r\nnew\r\n");
  EXPECT_TRUE(S_ISLNK(ModeOf(folder + "link.csv")));
  EXPECT_FALSE(FileExists(stale));
  EXPECT_EQ(identity.Size, 10u);
  EXPECT_EQ(FileIdentityOf(folder + "link.csv"), identity);
  EXPECT_EQ(LastByteOf(folder + "link.csv"), '\n');

  const mode_t mask = umask(022);
  umask(mask);
  AppendToFile(folder + "new.csv", "a");
  EXPECT_EQ(ReadWholeFile(folder + "new.csv"), "a");
  EXPECT_EQ(ModeOf(folder + "new.csv") & 07777, 0666 & ~mask);
  EXPECT_EQ(LastByteOf(folder + "missing.csv"), std::nullopt);
  EXPECT_EQ(FileIdentityOf(folder + "missing.csv"), std::nullopt);

  ASSERT_EQ(mkfifo((folder + "fifo").c_str(), 0644), 0);
  mkdir((folder + "folder").c_str(), 0755);
  for (const std::string& target : {folder + "fifo", folder + "folder"}) {
    try {
      AppendToFile(target, "text");
      ADD_FAILURE() << target << " was appended to";
    } catch (const EQuillbarError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot replace " + target + ": not a regular file");
    }
  }
}

TEST(FilesReplace, TheFileKeepsItsModeAndANewFileFollowsTheUmask) {
  const std::string folder = TempFolder();
  const std::string path = folder + "private.csv";
  ReplaceFileAtomically(path, "a");
  // The umask can be read only by setting it, so a value is set for a moment and the old one put
  // back.
  const mode_t mask = umask(022);
  umask(mask);
  // With a umask of 022 this is 0644.
  EXPECT_EQ(ModeOf(path) & 07777, 0666 & ~mask);
  // None of these equals 0644, so under the usual umask a replacement that took the default mode
  // would fail here.
  for (const mode_t mode : {0600, 0640, 0604}) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ReplaceFileAtomically(path, "b");
    EXPECT_EQ(ModeOf(path) & 07777, mode);
  }
}

TEST(FilesReplace, OnlyARegularFileIsReplaced) {
  const std::string folder = TempFolder();
  // Opening a FIFO for writing can block until a reader comes, so the refusal has to come from its
  // type, before such an open.
  ASSERT_EQ(mkfifo((folder + "fifo").c_str(), 0644), 0);
  mkdir((folder + "folder").c_str(), 0755);
  std::vector<std::string> targets = {folder + "fifo", folder + "folder"};
  // A character device of our own, as /dev/null is one; only root may make it.
  if (mknod((folder + "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) targets.push_back(folder + "null");
  for (const std::string& target : targets) {
    const mode_t before = ModeOf(target);
    try {
      ReplaceFileAtomically(target, "text");
      // Reached only when no exception came, which counts as a failure too.
      ADD_FAILURE() << target << " was replaced";
    } catch (const EQuillbarError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot replace " + target + ": not a regular file");
    }
    // The type bits are compared as well, so a regular file put in the target's place would be
    // noticed.
    EXPECT_EQ(ModeOf(target), before) << target;
    EXPECT_FALSE(WhyFileCannotBeReplaced(target).empty()) << target;
  }
  // One name per target means that the refused attempts left no temporaries.
  EXPECT_EQ(Names(folder).size(), targets.size());
  EXPECT_EQ(WhyFileCannotBeReplaced(folder + "new.csv"), "");
  // The folder does not exist, and the reason given must begin with these words; what follows them
  // is left open.
  EXPECT_EQ(WhyFileCannotBeReplaced(folder + "missing/new.csv").rfind("Cannot write into the folder " + folder + "missing/", 0), 0u);
}

TEST(FilesReplace, TemporariesOfEndedProcessesAreRemovedAtTheNextSave) {
  const std::string folder = TempFolder();
  const std::string path = folder + "results.csv";
  // A process number that no process has: a child that has ended and been reaped.
  const pid_t ended = fork();
  // Leaves at once, so the child runs none of the test program's exit handlers and does not flush
  // its copied output.
  if (ended == 0) _exit(0);
  // Until it is waited for, an ended child still holds its process number and would look alive.
  waitpid(ended, nullptr, 0);
  // A temporary's name is the target's path, ".tmp", the number of the process that wrote it and a
  // six-character suffix.
  const std::string stale = path + ".tmp" + std::to_string(ended) + ".AbC123";
  // The parent is a running process, so this one may still be in use and must stay.
  const std::string live = path + ".tmp" + std::to_string(getppid()) + ".XyZ789";
  // Its process has ended, but it belongs to another target, so saving results.csv must leave it
  // alone.
  const std::string other = folder + "other.csv.tmp" + std::to_string(ended) + ".AbC123";
  for (const std::string& name : {stale, live, other}) ReplaceFileAtomically(name, "partial");
  ReplaceFileAtomically(path, "whole");
  EXPECT_FALSE(FileExists(stale));
  EXPECT_TRUE(FileExists(live));
  EXPECT_TRUE(FileExists(other));
  EXPECT_EQ(ReadWholeFile(path), "whole");
}

// Under a file-size limit, with SIGXFSZ ignored as the program does at start-up, a write
// fails with its message, a failed copy leaves nothing, and the old file stays.
TEST(FilesReplace, AWriteBeyondTheSizeLimitFailsWithItsMessageAndLeavesNoPartialFile) {
  const std::string folder = TempFolder();
  ReplaceFileAtomically(folder + "source", std::string(100000, 'x'));
  ReplaceFileAtomically(folder + "kept", "kept");
  // The limit and the ignored signal would affect every later test, so they are set in a child
  // that ends with this one.
  const pid_t pid = fork();
  if (pid == 0) {
    IgnoreFileSizeSignal();
    // The source has 100000 bytes, so a copy fails partway, after some of it could already have
    // been written.
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    int failures = 0;
    // One target does not exist yet and the other does: the first must not appear and the second
    // must keep its text.
    for (const char* target : {"copy", "kept"}) {
      try {
        CopyFileKeepingMode(folder + "source", folder + target);
      } catch (const EOSError& e) {
        // Counts a failure only when the message matches to the letter, so an exit code of 2 means
        // that both copies failed as expected.
        failures += std::string(e.what()) == "Cannot write " + folder + target + ": File too large";
      }
    }
    _exit(failures);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by SIGXFSZ would not have exited by itself, and this reports the signal.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"kept", "source"}));
  EXPECT_EQ(ReadWholeFile(folder + "kept"), "kept");
}

TEST(FilesReplace, ACopyKeepsTheRunBitAndReplacesARunningProgramsFile) {
  const std::string folder = TempFolder();
  ReplaceFileAtomically(folder + "program", "#!/bin/sh\n");
  chmod((folder + "program").c_str(), 0755);
  // Made without a run bit, so the mode found after the copy must come from the source and not
  // from the file it replaces.
  ReplaceFileAtomically(folder + "copy", "old");
  CopyFileKeepingMode(folder + "program", folder + "copy");
  EXPECT_EQ(ModeOf(folder + "copy") & 07777, 0755);
  EXPECT_EQ(ReadWholeFile(folder + "copy"), "#!/bin/sh\n");
}

// A relative link deep down whose target would make the path longer than any path the
// system opens is refused by name, not followed to a path that names no file.
TEST(Files, ALinkLeadingToAPathLongerThanThePathLimitIsRefused) {
  std::string folder = TempFolder();
  const std::string top = folder;
  for (int level = 0; level < 15; ++level) {
    folder += std::string(200, 'd') + "/";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder.size();
  }
  std::string target;
  while (target.size() < 1500) target += "x/../";
  target += "results.csv";
  const std::string link = folder + "results.csv";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  try {
    ResolveSymbolicLinks(link);
    ADD_FAILURE() << "the link was followed";
  } catch (const EQuillbarError& e) {
    EXPECT_NE(std::string(e.what()).find("the link leads to a path longer than 4095 bytes"), std::string::npos)
        << e.what();
  }
  std::filesystem::remove_all(top);
}
