// The installed program: what cmake --install puts where, and an installed executable
// whose folder is read-only keeping its files in the user's data folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "ui/WindowEntry.h"

namespace {

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  // directory_iterator throws on a missing folder; an empty set lets the caller's comparison
  // report the difference instead.
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Installs the build into a scratch prefix once for all tests of the suite.
class Installed : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Prefix() and Bin() read this pointer, so it has to be set before either is called.
    scratch_ = new TScratchFolder;
    // A timelines folder in the build's folder, as every run leaves one.
    const std::string timelines = BinPath("install-probe.timelines");
    std::filesystem::create_directories(timelines);
    const TChildResult r = RunChild({QB_CMAKE_COMMAND, "--install", QB_BUILD_DIR, "--prefix", Prefix()});
    // The probe goes before the assertion, so that a failed install does not leave it in the build
    // folder. This call removes a folder only when it is empty.
    std::filesystem::remove(timelines);
    ASSERT_EQ(r.ExitCode, 0) << r.Stdout << r.Stderr;
  }
  static void TearDownTestSuite() {
    // The read-only test leaves bin at mode 0555, and files cannot be deleted from a folder
    // without write permission; the mode is restored before the scratch folder is deleted.
    chmod(Bin().c_str(), 0755);
    delete scratch_;
  }
  static std::string Prefix() { return scratch_->Path() + "prefix"; }
  static std::string Bin() { return Prefix() + "/bin/"; }
  static std::string PrivateLibraries() { return Prefix() + "/lib/quillbar-vu/"; }
  static TScratchFolder* scratch_;
};
TScratchFolder* Installed::scratch_ = nullptr;

TEST_F(Installed, ExecutablesInBinAndPrivateLibrariesBesideThem) {
  std::set<std::string> expected{"quillbar-logstat"};
  std::vector<std::string> builds = BuiltManagers();
  // The preload build is optional, so it is expected only where this build has produced it.
  if (FileExists(BinPath("quillbar-vu-preload"))) builds.push_back("preload");
  for (const std::string& manager : builds) expected.insert("quillbar-vu-" + manager);
  EXPECT_EQ(Names(Bin()), expected);  // no test program, no library
  const std::set<std::string> libraries = Names(PrivateLibraries());
  EXPECT_EQ(libraries.count("libquillbar-recorder.so"), 1u);
  for (const std::string& manager : builds) {
    // A linked build's library has a version after the manager, so its prefix ends in "-", as in
    // "MMUsageDLL_GCC12_glibc-". The preload build's has none, and its prefix runs up to the dot
    // of the extension.
    const std::string prefix =
        std::string("MMUsageDLL_") + CompilerName + "_" + manager + (manager == "preload" ? "." : "-");
    // Exactly one match is wanted: none means the library was not installed, two that a second
    // version came along.
    EXPECT_EQ(std::count_if(libraries.begin(), libraries.end(),
                            [&](const std::string& name) { return name.rfind(prefix, 0) == 0; }),
              1)
        << prefix;
  }
#ifdef QB_HAVE_WINDOW
  EXPECT_EQ(libraries.count(WindowLibraryName), 1u);
  // One usage library per build, plus the recorder and the window's library: six builds make eight
  // files. The exact total catches any stray library that the checks by name would miss.
  EXPECT_EQ(libraries.size(), builds.size() + 2);
#else
  EXPECT_EQ(libraries.size(), builds.size() + 1);
#endif
}

// The data folder holds the recorded logs only: no folder of the build comes along.
TEST_F(Installed, TheDataFolderHoldsTheRecordedLogsOnly) {
  for (const std::string& name : Names(Prefix() + "/share/quillbar-vu")) {
    EXPECT_NE(name.find("_MMUsage.log"), std::string::npos) << name;
    EXPECT_FALSE(std::filesystem::is_directory(Prefix() + "/share/quillbar-vu/" + name)) << name;
  }
}

#ifdef QB_HAVE_WINDOW
// The window's library is found in the private library folder: --help lists the
// batch switches that only it knows.
TEST_F(Installed, TheInstalledProgramFindsTheWindowsLibrary) {
  const TChildResult r = RunChild({Bin() + "quillbar-vu-glibc", "--help"});
  EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
  // The line break and the two blanks tie the match to an entry of the option list, not to a
  // mention of -B within a sentence.
  EXPECT_NE(r.Stdout.find("\n  -B "), std::string::npos) << r.Stdout;
}
#endif

TEST_F(Installed, TheInstalledProgramFindsItsLeakCheckLibrary) {
  const TChildResult r = RunChild({Bin() + "quillbar-vu-glibc", "--validation-child", "Validate27", "1"});
  EXPECT_EQ(r.ExitCode, 0) << r.Stdout << r.Stderr;
}

TEST_F(Installed, AReadOnlyProgramFolderKeepsItsFilesInTheDataFolder) {
  ASSERT_EQ(chmod(Bin().c_str(), 0555), 0);
  // Taken before the run and compared after it, so that any file added to or removed from the
  // program folder shows.
  const std::set<std::string> before = Names(Bin());
  // Pointing XDG_DATA_HOME into the scratch folder keeps the test away from the data of the user
  // who runs it.
  const std::string dataHome = scratch_->Path() + "data";
  const TChildResult r = RunChild({Bin() + "quillbar-vu-glibc", "--run", "ReallocMem benchmark"},
                                  {"XDG_DATA_HOME=" + dataHome}, scratch_->Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Stdout << r.Stderr;
  const std::string data = dataHome + "/quillbar-vu/";
  const std::string results = data + "DEVazez_" + CompilerName + ".csv";
  ASSERT_TRUE(FileExists(results));
  EXPECT_NE(ReadWholeFile(results).find("ReallocMem benchmark"), std::string::npos);
  EXPECT_TRUE(FileExists(data + "BVSummary_" + CompilerName + ".txt"));
  EXPECT_EQ(Names(Bin()), before);
  // The console reads the same file back.
  const TChildResult listed =
      RunChild({Bin() + "quillbar-vu-glibc", "--results"}, {"XDG_DATA_HOME=" + dataHome}, scratch_->Path());
  // This is a new process, so the name can only come from what the first run stored.
  EXPECT_NE(listed.Stdout.find("ReallocMem benchmark"), std::string::npos) << listed.Stdout << listed.Stderr;
}

TEST_F(Installed, AWritableProgramFolderKeepsItsFilesBesideTheProgram) {
  // The read-only test may have run before and left mode 0555, so this test sets the mode it needs
  // and does not depend on the order.
  ASSERT_EQ(chmod(Bin().c_str(), 0755), 0);
  const std::string dataHome = scratch_->Path() + "unused-data";
  const TChildResult r = RunChild({Bin() + "quillbar-vu-glibc", "--run", "Small upsize benchmark"},
                                  {"XDG_DATA_HOME=" + dataHome}, scratch_->Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Stdout << r.Stderr;
  EXPECT_TRUE(FileExists(Bin() + "DEVazez_" + CompilerName + ".csv"));
  // Not even an empty data folder may appear. The name differs from the read-only test's "data",
  // which may already exist in the shared scratch folder.
  EXPECT_FALSE(std::filesystem::exists(dataHome));
}

}  // namespace
