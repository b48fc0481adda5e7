// scripts/screenshot.sh under Xvfb with the real glibc build and a results file of five
// managers: the window, the graphs window in summary and detail, the comparison tab and
// the exported chart, kept in build/test-artifacts/screenshots for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <filesystem>
#include <fstream>

#include "framework/BuildNames.h"
#include "results/DelimitedText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string Artefacts = std::string(QB_BUILD_DIR) + "/test-artifacts/screenshots";

// Three runs of six benchmarks by each of the five managers.
std::vector<std::string> FiveManagerRows() {
  std::vector<std::string> rows;
  int n = 0;
  for (const char* benchmark : {"Fragmentation Test", "ReallocMem benchmark", "Small upsize benchmark",
                                "Linked-list container benchmark", "Replay: XML Parser",
                                "Multi-threaded allocate, use and free"})
    for (const char* mm : {"glibc-2.36", "jemalloc-5.3.0", "tcmalloc-2.10", "mimalloc-2.0.9", "tbbmalloc-2021.8"})
      for (int run = 0; run < 3; ++run) {
        ++n;
        rows.push_back(JoinDelimitedText({benchmark, mm, std::to_string(200 + n * 37 % 2800),
                                          std::to_string(5000 + n * 7919 % 300000),
                                          "20260102 03:04:0" + std::to_string(run) + ".006"}));
      }
  return rows;
}

// Not one colour: a picture of something.
int Colours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
  return static_cast<int>(colours.size());
}

}  // namespace

TEST(Screenshots, TheScriptDrawsEveryWindowUnderXvfbAndKeepsThePictures) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  TScratchFolder folder;
  folder.CopyExecutableWithWindow(BinPath("quillbar-vu-glibc"));
  std::ofstream(folder.File(std::string("DEVazez_") + CompilerName + ".csv"), std::ios::binary)
      << JoinTextLines(FiveManagerRows());
  std::filesystem::remove_all(Artefacts);
  const std::string out = Artefacts + "/window.png";
  const std::string tests = std::string(QB_BUILD_DIR) + "/tests";
  const TChildResult run =
      RunChild({"/bin/sh", std::string(QB_SOURCE_DIR) + "/scripts/screenshot.sh", folder.Path(), out},
               {"QB_SCREEN_GRAB=" + tests + "/ui/qb_screen_grab", "QB_GRAPHS_GRAB=" + tests + "/ui_graphs/qb_graphs_grab",
                "QB_WINDOW_GRAB=" + tests + "/ui/qb_window_grab"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stdout << run.Stderr;
  struct TPicture {
    const char* Suffix;
    QSize Size;  // empty: at least the window's designed size
  };
  const TPicture pictures[] = {{"", {}},
                               {"-graphs-summary", {937, 718}},
                               {"-graphs-detail", {937, 718}},
                               {"-comparison", {898, 600}},
                               {"-chart-all-detail", {}}};
  for (const TPicture& picture : pictures) {
    const std::string file = Artefacts + "/window" + picture.Suffix + ".png";
    const QImage image(QString::fromStdString(file));
    ASSERT_FALSE(image.isNull()) << file;
    if (picture.Size.isEmpty()) EXPECT_GE(image.width(), 898) << file;
    else EXPECT_EQ(image.size(), picture.Size) << file;
    EXPECT_GT(Colours(image), 8) << file;
  }
}
