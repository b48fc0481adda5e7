// The file version from the version note of an executable, and the program version.
#include <gtest/gtest.h>

#include <elf.h>
#include <unistd.h>

#include <cstring>

#include "BuildConstants.h"
#include "platform/Files.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/ChildProcess.h"

namespace {

// A file in /tmp for the length of one statement or test.
class TTempFile {
 public:
  TTempFile(const std::string& name, const std::string& contents)
      : path_("/tmp/qb-version-" + std::to_string(getpid()) + "-" + name) {
    ReplaceFileAtomically(path_, contents);
  }
  ~TTempFile() { unlink(path_.c_str()); }
  operator const std::string&() const { return path_; }

 private:
  std::string path_;
};

// The note as the executables carry it: name size 4, descriptor size 16, type 1, "QVU".
// The note sections come first in the file; the debug information repeats the bytes.
std::size_t VersionNoteOffset(const std::string& file) {
  const char header[16] = {4, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 'Q', 'V', 'U', 0};
  const std::size_t at = file.find(std::string(header, sizeof header));
  EXPECT_NE(at, std::string::npos);
  return at;
}

std::uint64_t SectionTableOffset(const std::string& file) {
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof header);
  return header.e_shoff;
}

void ExpectNoVersionInfo(const std::string& path) {
  const TFileVersion version = ReadFileVersion(path);
  EXPECT_EQ(version.Text, "No version info") << path;
  EXPECT_EQ(version.Major + version.Minor + version.Release + version.Build, 0u) << path;
}

}  // namespace

TEST(FileVersion, TheExecutablesCarryTheProjectVersion) {
  const TFileVersion version = ReadFileVersion(std::string(QB_BIN_DIR "/quillbar-vu-glibc"));
  EXPECT_EQ(version.Major, static_cast<std::uint32_t>(QB_VERSION_MAJOR));
  EXPECT_EQ(version.Minor, static_cast<std::uint32_t>(QB_VERSION_MINOR));
  EXPECT_EQ(version.Release, static_cast<std::uint32_t>(QB_VERSION_PATCH));
  EXPECT_EQ(version.Build, static_cast<std::uint32_t>(QB_VERSION_TWEAK));
  EXPECT_EQ(version.Text, std::to_string(QB_VERSION_MAJOR) + "." + std::to_string(QB_VERSION_MINOR) + "." +
                              std::to_string(QB_VERSION_PATCH) + "." + std::to_string(QB_VERSION_TWEAK));
}

TEST(FileVersion, Version2010GivesProgramVersion201) {
  const TFileVersion version = ReadFileVersion(QB_VERSION_PROBE);
  EXPECT_EQ(version.Text, "2.0.1.0");
  EXPECT_EQ(version.Major, 2u);
  EXPECT_EQ(version.Release, 1u);
  // The probe prints its own ProgramVersion, then its own file version text.
  const TChildResult probe = RunChild({QB_VERSION_PROBE});
  EXPECT_EQ(probe.ExitCode, 0) << probe.Stderr;
  EXPECT_EQ(probe.Stdout, "2.0.1\n2.0.1.0\n");
}

TEST(FileVersion, WithoutVersionInformation) {
  // The test program is linked without a version note.
  ExpectNoVersionInfo(ProgramPath());
  EXPECT_EQ(ProgramVersion(), "0.0.0");
  ExpectNoVersionInfo("/nonexistent/quillbar-vu");
  ExpectNoVersionInfo("/tmp");
  ExpectNoVersionInfo(TTempFile("empty", ""));
  ExpectNoVersionInfo(TTempFile("text", "not an executable, just some text that is long enough for a header\n"));
}

TEST(FileVersion, TruncatedFilesHaveNoVersionInfo) {
  const std::string probe = ReadWholeFile(QB_VERSION_PROBE);
  const std::size_t note = VersionNoteOffset(probe);
  const std::size_t sections = SectionTableOffset(probe);
  ASSERT_GT(sections, note);
  for (std::size_t length : {std::size_t{4}, std::size_t{16}, std::size_t{63}, note + 20, sections + 10,
                             sections + 5 * sizeof(Elf64_Shdr) + 3})
    ExpectNoVersionInfo(TTempFile("cut" + std::to_string(length), probe.substr(0, length)));
}

struct TNotePatch {
  const char* Name;
  std::size_t Offset;  // within the note
  std::uint32_t Value;
  std::size_t Width;
};

void PrintTo(const TNotePatch& patch, std::ostream* os) { *os << patch.Name; }

class DamagedVersionNote : public testing::TestWithParam<TNotePatch> {};

TEST_P(DamagedVersionNote, IsNotTakenForAVersion) {
  std::string probe = ReadWholeFile(QB_VERSION_PROBE);
  const std::size_t note = VersionNoteOffset(probe);
  std::memcpy(probe.data() + note + GetParam().Offset, &GetParam().Value, GetParam().Width);
  ExpectNoVersionInfo(TTempFile(GetParam().Name, probe));
}

INSTANTIATE_TEST_SUITE_P(Patches, DamagedVersionNote,
                         testing::Values(TNotePatch{"type", 8, 2, 4}, TNotePatch{"owner", 14, 'X', 1},
                                         TNotePatch{"namesize", 0, 3, 4}, TNotePatch{"shortdesc", 4, 12, 4},
                                         TNotePatch{"hugedesc", 4, 0x100000, 4}, TNotePatch{"hugename", 0, 0xFFFFFFF0u, 4}));

TEST(FileVersion, AnIntactCopyStillReads) {
  // The patches above fail because of what they change, not because the copy differs.
  const TTempFile copy("copy", ReadWholeFile(QB_VERSION_PROBE));
  EXPECT_EQ(ReadFileVersion(copy).Text, "2.0.1.0");
}
