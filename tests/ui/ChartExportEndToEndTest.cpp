// --export-chart of the real executable, without a display, on a results file of four
// managers and every default benchmark: the SVG keeps every label as text, the PNG
// grows with its labels, and wrong arguments end with a message.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>

#include "framework/BenchmarkClassUnit.h"
#include "framework/BuildNames.h"
#include "results/DelimitedText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/XmlCheck.h"

namespace {

// SetUp writes one result row per benchmark for each of these names, and the first SVG test looks
// for the same names in the drawing, so a changed entry stays consistent there.
const std::vector<std::string> Managers = {"glibc-2.36", "jemalloc-5.3.0", "mimalloc-2.0.9", "tcmalloc-2.10"};
// A server: no display, no runtime folder.
const std::vector<std::string> Headless = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR="};

// Both the results file and the expected labels come from this walk over the registry, so they
// name the same benchmarks in registry order.
std::vector<std::string> DefaultBenchmarks() {
  std::vector<std::string> names;
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
    if (BenchmarkRegistry[i]->IsDefaultBenchmark()) names.push_back(BenchmarkRegistry[i]->GetBenchmarkName());
  return names;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the PNG signature's \r\n bytes untranslated. A file that cannot be opened
  // yields an empty string, not an error, so callers check the exit code first.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The contents of the drawing's text elements, with the XML entities read back.
std::vector<std::string> SvgTexts(const std::string& svg) {
  std::vector<std::string> texts;
  // Matches only elements whose content is plain text; one with a nested tag, such as a tspan, is
  // skipped.
  const std::regex element("<text[^>]*>([^<]*)</text>");
  for (auto match = std::sregex_iterator(svg.begin(), svg.end(), element); match != std::sregex_iterator(); ++match) {
    std::string text = (*match)[1];
    // &amp; must come last. "&amp;lt;" stands for the literal "&lt;", and decoding the ampersand
    // first would turn it into "<".
    for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
      // Resuming at + 1 steps over the character just put in, so a decoded "&" is not read again
      // as the start of another entity.
      for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
        text.replace(at, entity.size(), character);
    }
    texts.push_back(text);
  }
  return texts;
}

// Substring match, for labels that may share a text element with other words. Where a short text
// could sit inside a longer one, the tests use std::find for an exact match.
bool AnyContains(const std::vector<std::string>& texts, const std::string& wanted) {
  for (const std::string& text : texts)
    if (text.find(wanted) != std::string::npos) return true;
  return false;
}

// GoogleTest builds a new fixture for each test, so each has its own scratch folder, program copy
// and results file, and no test sees another's output.
class ChartExportEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    program = folder.CopyExecutableWithWindow(BinPath("quillbar-vu-glibc"));
    std::vector<std::string> rows;
    int n = 0;
    for (const std::string& benchmark : DefaultBenchmarks())
      for (const std::string& mm : Managers) {
        ++n;
        // Varied but repeatable values: % binds before +, so the third field stays in 100..999 and
        // the fourth in 1000..300999. The first row gets 137 and 8919.
        rows.push_back(JoinDelimitedText({benchmark, mm, std::to_string(100 + n * 37 % 900),
                                          std::to_string(1000 + n * 7919 % 300000), "20260102 03:04:05.006"}));
      }
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before a test starts the program.
    std::ofstream(folder.File(std::string("DEVazez_") + CompilerName + ".csv"), std::ios::binary) << JoinTextLines(rows);
  }
  TChildResult Export(std::vector<std::string> args) {
    // The caller's first argument lands right after --export-chart, which is why tests put the
    // output file first.
    args.insert(args.begin(), {program, "--export-chart"});
    return RunChild(args, Headless);
  }

  TScratchFolder folder;
  std::string program;
};

TEST_F(ChartExportEndToEnd, TheSvgOfTheDetailOfAllHoldsEveryBenchmarkLabelInFullAsText) {
  const std::string svg = folder.File("all.svg");
  const TChildResult run = Export({svg, "--detail"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");  // no notice of Qt's about a missing runtime folder
  EXPECT_EQ(XmlError(svg), "");
  const std::vector<std::string> texts = SvgTexts(ReadFile(svg));
  const std::vector<std::string> benchmarks = DefaultBenchmarks();
  // Pins the number of default benchmarks, so adding or removing one means updating this figure.
  // It also stops the loop below from passing on an empty list.
  ASSERT_EQ(benchmarks.size(), 46u);
  for (const std::string& benchmark : benchmarks) EXPECT_TRUE(AnyContains(texts, benchmark)) << benchmark;
  for (const std::string& mm : Managers) EXPECT_TRUE(AnyContains(texts, mm)) << mm;
  // Exact match, because "0" is also a substring of "50" and "100".
  for (const char* tick : {"0", "50", "100"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), tick), texts.end()) << tick;
  // An ellipsis would mean that a label had been shortened.
  EXPECT_FALSE(AnyContains(texts, "…"));
}

TEST_F(ChartExportEndToEnd, ThePngGrowsWithItsLabelsAndAGroupAndKindChooseTheChart) {
  struct TCase {
    std::vector<std::string> Args;
    bool Taller;  // than the window's chart area at its designed size
  };
  const TCase cases[] = {{{"--detail"}, true},
                         {{"--group", "category: single thread replay", "--results", "speed", "--detail"}, false},
                         {{"--results", "combined", "--memory", "resident"}, false}};
  for (const TCase& c : cases) {
    // The upper-case ending checks that the file type is recognised whatever its case. Each case
    // overwrites the same file.
    const std::string png = folder.File("chart.PNG");
    std::vector<std::string> args = c.Args;
    args.insert(args.begin(), png);
    const TChildResult run = Export(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
    const std::string picture = ReadFile(png);
    // Guards the header reads below, which reach byte 23.
    ASSERT_GT(picture.size(), 24u);
    EXPECT_EQ(picture.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // PNG stores numbers with the high byte first. The cast matters where char is signed: 937 is
    // the bytes 03 A9, and a negative A9 would set all the upper bits.
    const auto be32 = [&](std::size_t at) {
      std::uint32_t n = 0;
      for (std::size_t i = at; i < at + 4; ++i) n = n << 8 | static_cast<unsigned char>(picture[i]);
      return n;
    };
    // Width sits at byte 16, after the 8-byte signature and the header chunk's length and type;
    // height follows at 20. The width is the same in all cases.
    EXPECT_EQ(be32(16), 937u);
    // Checks both ways: a case with Taller false fails if its height exceeds 686.
    EXPECT_EQ(be32(20) > 686u, c.Taller) << be32(20);
  }
}

// The thread-scaling chart of a results file with scaled runs of five managers, as a
// drawing and as a picture, without a display.
TEST_F(ChartExportEndToEnd, TheThreadScalingChartExportsAsAValidDrawingAndAsAPicture) {
  std::vector<std::string> rows;
  int n = 0;
  // Five managers at 1, 2, 4, 8, 16 and 32 threads make 30 rows, the count in the "median of 30
  // runs" text expected below.
  for (const char* mm : {"glibc-2.36", "jemalloc-5.3.0", "mimalloc-2.0.9", "tbbmalloc-2021.8", "tcmalloc-2.10"})
    for (int threads = 1; threads <= 32; threads *= 2)
      rows.push_back(JoinDelimitedText({"Scaling: Rotating ownership, " + std::to_string(threads) +
                                            (threads == 1 ? " thread" : " threads"),
                                        mm, std::to_string(100 + 37 * ++n % 400), "1000", "20260102 03:04:05.006"}));
  // Opening the file truncates it, so these rows replace the ones SetUp wrote under the same name.
  std::ofstream(folder.File(std::string("DEVazez_") + CompilerName + ".csv"), std::ios::binary) << JoinTextLines(rows);
  const std::string svg = folder.File("scaling.svg"), png = folder.File("scaling.png");
  for (const std::string& file : {svg, png}) {
    const TChildResult run = Export({file, "--thread-scaling", "Rotating ownership"});
    ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  }
  EXPECT_EQ(XmlError(svg), "");
  const std::vector<std::string> texts = SvgTexts(ReadFile(svg));
  for (const char* text : {"Thread scaling: Rotating ownership", "Threads", "Calls per second (millions), higher is better",
                           "tbbmalloc-2021.8", "32"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  EXPECT_TRUE(AnyContains(texts, "median of 30 runs"));
  EXPECT_EQ(ReadFile(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  // A name without runs must fail, list what the results do hold, and leave no output file.
  const TChildResult none = Export({folder.File("none.svg"), "--thread-scaling", "Server pool"});
  EXPECT_EQ(none.ExitCode, 1);
  EXPECT_NE(none.Stderr.find("No thread-scaling runs of 'Server pool'"), std::string::npos) << none.Stderr;
  EXPECT_NE(none.Stderr.find("it holds 'Rotating ownership'"), std::string::npos) << none.Stderr;
  EXPECT_FALSE(std::ifstream(folder.File("none.svg")).good());
}

TEST_F(ChartExportEndToEnd, WrongArgumentsEndWithAMessageAndWriteNothing) {
  struct TCase {
    std::vector<std::string> Args;
    int ExitCode;
    const char* Message;
  };
  // Exit code 2 goes with arguments rejected as written, 1 with well-formed requests that cannot
  // be met, such as an unknown group or an unwritable path.
  const TCase cases[] = {{{}, 2, "ending in .png or .svg"},
                         {{"chart.jpg"}, 2, "ending in .png or .svg"},
                         {{"chart.svg", "--results", "fast"}, 2, "speed, memory, combined or all"},
                         {{"chart.svg", "--group"}, 2, "--group needs a value"},
                         {{"chart.svg", "--thread-scaling"}, 2, "--thread-scaling needs a value"},
                         {{"chart.svg", "--memory", "peak"}, 2, "--memory takes address-space or resident"},
                         {{"chart.svg", "--size"}, 2, "Unexpected argument '--size'"},
                         {{"chart.svg", "--group", "No such group"}, 1, "No group 'No such group'"},
                         {{"no such folder/chart.svg"}, 1, "Cannot write"}};
  for (const TCase& c : cases) {
    std::vector<std::string> args;
    // Only .svg arguments are moved into the scratch folder, so "no such folder/chart.svg" points
    // to a missing subfolder there. Option names and values pass unchanged.
    for (const std::string& arg : c.Args) args.push_back(arg.find(".svg") != std::string::npos ? folder.File(arg) : arg);
    const TChildResult run = Export(args);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Message;
    EXPECT_NE(run.Stderr.find(c.Message), std::string::npos) << run.Stderr;
  }
  // One check after the loop is enough, since the cases share this path and a file written by an
  // earlier one would still be there.
  EXPECT_FALSE(std::ifstream(folder.File("chart.svg")).good());
}

}  // namespace
