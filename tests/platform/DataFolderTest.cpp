// Where the results, summary and challenge files go: the program's folder when it is
// writable, else the user's data folder from XDG_DATA_HOME or HOME.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <ostream>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "tests/support/TestSupport.h"

namespace {

// The variables as a case sets them: "@" stands for the case's scratch folder.
struct TDataFolderCase {
  const char* Name;
  bool ProgramFolderWritable;
  const char* DataHome;  // XDG_DATA_HOME, null for unset
  const char* Home;      // HOME, null for unset
  const char* Expected;  // the data folder, "program", or null for an error
};

void PrintTo(const TDataFolderCase& c, std::ostream* os) { *os << c.Name; }

class DataFolderChoice : public testing::TestWithParam<TDataFolderCase> {};

std::optional<std::string> InScratch(const char* value, const std::string& scratch) {
  if (value == nullptr) return std::nullopt;
  std::string text = value;
  if (!text.empty() && text[0] == '@') text = scratch + text.substr(1);
  return text;
}

TEST_P(DataFolderChoice, FollowsTheProgramFolderAndTheVariables) {
  const TDataFolderCase& c = GetParam();
  TScratchFolder scratch;
  const std::string program = scratch.Path() + "bin/";
  ASSERT_EQ(mkdir(program.c_str(), c.ProgramFolderWritable ? 0755 : 0555), 0);
  const std::string root = scratch.Path().substr(0, scratch.Path().size() - 1);
  TScopedVariable dataHome("XDG_DATA_HOME", InScratch(c.DataHome, root));
  TScopedVariable home("HOME", InScratch(c.Home, root));
  if (c.Expected == nullptr) {
    EXPECT_THROW(DataFolderFor(program), EQuillbarError);
  } else if (std::string(c.Expected) == "program") {
    EXPECT_EQ(DataFolderFor(program), program);
  } else {
    const std::string expected = *InScratch(c.Expected, root);
    EXPECT_EQ(DataFolderFor(program), expected);
    struct stat st;
    ASSERT_EQ(stat(expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Made once, found again.
    EXPECT_EQ(DataFolderFor(program), expected);
  }
  chmod(program.c_str(), 0755);
}

const TDataFolderCase DataFolderCases[] = {
    {"WritableProgramFolderKeepsItsFiles", true, "@/data", "@/home", "program"},
    {"ReadOnlyUsesXdgDataHome", false, "@/data", "@/home", "@/data/quillbar-vu/"},
    {"TrailingSlashInXdgDataHome", false, "@/data/", "@/home", "@/data/quillbar-vu/"},
    {"RelativeXdgDataHomeIsIgnored", false, "data", "@/home", "@/home/.local/share/quillbar-vu/"},
    {"EmptyXdgDataHomeIsIgnored", false, "", "@/home", "@/home/.local/share/quillbar-vu/"},
    {"NoXdgDataHomeUsesHome", false, nullptr, "@/home", "@/home/.local/share/quillbar-vu/"},
    {"NeitherVariableIsAnError", false, nullptr, nullptr, nullptr},
    {"RelativeHomeIsAnError", false, nullptr, "home", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Cases, DataFolderChoice, testing::ValuesIn(DataFolderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DataFolder, AFolderThatCannotBeMadeIsAnError) {
  TScratchFolder scratch;
  const std::string program = scratch.Path() + "bin/";
  ASSERT_EQ(mkdir(program.c_str(), 0555), 0);
  // A file where the data folder's parent should be.
  ReplaceFileAtomically(scratch.File("data"), "not a folder");
  TScopedVariable dataHome("XDG_DATA_HOME", scratch.File("data"));
  EXPECT_THROW(DataFolderFor(program), EOSError);
  chmod(program.c_str(), 0755);
}

TEST(DataFolder, WritableMeansGrantedAndNotMadeReadOnly) {
  TScratchFolder scratch;
  EXPECT_TRUE(FolderWritable(scratch.Path()));
  EXPECT_FALSE(FolderWritable(scratch.Path() + "missing/"));
  ReplaceFileAtomically(scratch.File("file"), "x");
  EXPECT_FALSE(FolderWritable(scratch.File("file")));
  const std::string readOnly = scratch.Path() + "read-only/";
  ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
  EXPECT_FALSE(FolderWritable(readOnly));  // even for root, who could still write there
  chmod(readOnly.c_str(), 0755);
}

}  // namespace
