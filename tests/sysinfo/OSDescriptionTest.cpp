// The operating-system line and the parts of the version record it is made from.
#include <gtest/gtest.h>

#include "sysinfo/SystemInfoUnit.h"

TEST(OSDescription, NameThenPlatformAndReleaseThenVersionText) {
  TOSVersionRecord record;
  record.Name = "Debian GNU/Linux 12 (bookworm)";
  record.Platform = "Linux";
  record.Major = 6;
  record.Minor = 1;
  // A build number of 0 is still written, giving "6.1.0" and not "6.1".
  record.Build = 0;
  record.VersionText = "#1 SMP PREEMPT_DYNAMIC Debian 6.1.123-1 (2025-01-02)";
  EXPECT_EQ(FormatOSDescription(record),
            "Debian GNU/Linux 12 (bookworm) (Linux.6.1.0) #1 SMP PREEMPT_DYNAMIC Debian 6.1.123-1 (2025-01-02)");
}

TEST(OSDescription, TheKernelLineExplainsTheReleaseInTheLine) {
  TOSVersionRecord record;
  record.Platform = "Linux";
  // Stores the full release and parses it in one step. The parser finds 7, 3 and 0 and ignores the
  // digits in "-fc-v793".
  ParseKernelRelease(record.Release = "7.3.0-fc-v793", record);
  EXPECT_EQ(FormatKernelRelease(record),
            "Kernel Linux 7.3.0-fc-v793 (the line's \"Linux.7.3.0\": the kernel's name, then major.minor.build)");
}

TEST(OSDescription, WithoutNameTheLineBeginsWithABlank) {
  TOSVersionRecord record;
  record.Platform = "Linux";
  record.Major = 5;
  record.Minor = 15;
  record.Build = 153;
  // The separating blanks stay even when the name and the version text are empty, hence one at
  // each end.
  EXPECT_EQ(FormatOSDescription(record), " (Linux.5.15.153) ");
}

struct TReleaseCase {
  const char* Release;
  std::uint32_t Major, Minor, Build;
};

// Prints the release in quotes, so that the empty one is visible in a failure message.
void PrintTo(const TReleaseCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Release)); }

class KernelRelease : public testing::TestWithParam<TReleaseCase> {};

TEST_P(KernelRelease, FirstThreeNumbers) {
  TOSVersionRecord record;
  // Starts from a value no case expects, which proves that the parser writes each of the three
  // fields: for "6.1-rc3" the build must become 0, not stay 99.
  record.Major = record.Minor = record.Build = 99;
  ParseKernelRelease(GetParam().Release, record);
  EXPECT_EQ(record.Major, GetParam().Major);
  EXPECT_EQ(record.Minor, GetParam().Minor);
  EXPECT_EQ(record.Build, GetParam().Build);
}

INSTANTIATE_TEST_SUITE_P(Releases, KernelRelease,
                         testing::Values(TReleaseCase{"6.1.0-28-amd64", 6, 1, 0},
                                         TReleaseCase{"6.18.44-fc-v4990", 6, 18, 44},
                                         TReleaseCase{"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153},
                                         TReleaseCase{"6.1-rc3", 6, 1, 0}, TReleaseCase{"5.15", 5, 15, 0},
                                         TReleaseCase{"4.x.2", 4, 0, 0}, TReleaseCase{"abc", 0, 0, 0},
                                         TReleaseCase{"", 0, 0, 0}));

TEST(OsRelease, ValuesUnquotedAndUnescaped) {
  // The two similar keys stand before the real one, so a search for part of a key would return a
  // wrong value. The NAME line ends in a carriage return that must not reach the value.
  const std::string contents =
      "# comment\n"
      "NAME=\"Debian GNU/Linux\"\r\n"
      "XPRETTY_NAME=\"wrong\"\n"
      "PRETTY_NAME_OLD=\"wrong too\"\n"
      "PRETTY_NAME=\"My \\\"Quoted\\\" OS \\\\ \\$HOME \\n\"\n"
      "ID=debian\n"
      "VARIANT='single quoted \\\"'\n"
      "LAST=no newline";
  // Within double quotes a backslash escapes a quote, a backslash and a dollar sign; before the n
  // it is kept as an ordinary character.
  EXPECT_EQ(OsReleaseValue(contents, "PRETTY_NAME"), "My \"Quoted\" OS \\ $HOME \\n");
  EXPECT_EQ(OsReleaseValue(contents, "NAME"), "Debian GNU/Linux");
  EXPECT_EQ(OsReleaseValue(contents, "ID"), "debian");
  // Single quotes switch escaping off, so the backslash remains.
  EXPECT_EQ(OsReleaseValue(contents, "VARIANT"), "single quoted \\\"");
  EXPECT_EQ(OsReleaseValue(contents, "LAST"), "no newline");
  EXPECT_EQ(OsReleaseValue(contents, "VERSION_ID"), "");
  EXPECT_EQ(OsReleaseValue("", "PRETTY_NAME"), "");
  // Without a closing quote nothing is unquoted and the opening one stays in the value.
  EXPECT_EQ(OsReleaseValue("PRETTY_NAME=\"unterminated\n", "PRETTY_NAME"), "\"unterminated");
}
