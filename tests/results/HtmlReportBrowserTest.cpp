// The comparison page in a real browser: headless Chromium opens the fixture's page
// (tests/results/html_page_browser.py, through the DevTools protocol). The screenshots
// stay in build/test-artifacts/ for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "tests/results/HtmlReportFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string Browser = std::string(QB_SOURCE_DIR) + "/tests/results/html_page_browser.py";
const std::string Artifacts = std::string(QB_BIN_DIR) + "/../test-artifacts/";

// Member order matters here: folder is constructed first because the initialisers of program and
// resultsFile call it.
class HtmlReportBrowserTest : public testing::Test {
 protected:
  TScratchFolder folder;
  std::string program = folder.CopyExecutable(BinPath("quillbar-vu-glibc"));
  std::string resultsFile = folder.File(std::string("DEVazez_") + CompilerName + ".csv");

  TChildResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return RunChild(args);
  }
  // Builds a good page from scratch: asks the copied program for its version, writes the fixture
  // with it, then has the program turn those files into compare.html.
  std::string Page() {
    const TChildResult version = Run({"--version"});
    // Drops the 13 characters of "Quillbar V&U " so that only the version itself reaches the
    // fixture. With no output at all, at(0) throws and the test fails.
    WriteHtmlReportFixture(resultsFile, "Fixture processor", SplitTextLines(version.Stdout).at(0).substr(13));
    const std::string page = folder.File("compare.html");
    const TChildResult made = Run({"--html-report", page});
    // An ASSERT_ macro returns without a value, which a function returning a string does not
    // allow, so a failure here is recorded and the path is still returned.
    EXPECT_EQ(made.ExitCode, 0) << made.Stderr;
    std::filesystem::create_directories(Artifacts);
    return page;
  }
};

TEST_F(HtmlReportBrowserTest, ChromiumShowsThePageWithoutErrorOrRequestAndSortsByAClickedHeader) {
  const std::string page = Page();
  const std::string screenshot = Artifacts + "compare-page.png", top = Artifacts + "compare-page-top.png";
  const TChildResult run = RunChild({PythonOnPath(), Browser, page, screenshot, top});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_TRUE(FileExists(screenshot));
  EXPECT_TRUE(FileExists(top));
}

// What the browser check must see go wrong: a script error, a request to another
// file, a header that sorts nothing, a blank page.
TEST_F(HtmlReportBrowserTest, TheBrowserCheckFindsEachFault) {
  // The good page is held in memory, and each round starts from a new copy, so faults never add
  // up.
  const std::string good = ReadWholeFile(Page());
  const struct {
    const char* From;
    const char* To;
    const char* Fault;
  } faults[] = {
      {"</main>", "<script>console.error('broken');</script></main>", "console error: broken"},
      {"</main>", "<img alt=\"\" src=\"missing.png\"></main>", "network request: file:"},
      {"button.addEventListener('click'", "button.addEventListener('dblclick'", "clicking a header left"},
      {"<body>", "<body style=\"display:none\">", "the screenshot"},
  };
  for (const auto& fault : faults) {
    std::string bad = good;
    const std::size_t at = bad.find(fault.From);
    // Stops when the page no longer holds the text to be damaged, since replace at npos would
    // throw.
    ASSERT_NE(at, std::string::npos) << fault.From;
    // Only the first occurrence is changed, which is enough for one fault.
    bad.replace(at, std::string(fault.From).size(), fault.To);
    const std::string page = folder.File("bad.html");
    ReplaceFileAtomically(page, bad);
    const TChildResult run = RunChild({PythonOnPath(), Browser, page, folder.File("bad.png")});
    EXPECT_EQ(run.ExitCode, 1) << fault.Fault;
    // The exit code alone could come from another fault, so the message has to name this one.
    EXPECT_NE(run.Stderr.find(fault.Fault), std::string::npos) << fault.Fault << ": " << run.Stderr;
  }
}

}  // namespace
