// The environment report of this machine, checked against what the kernel reports.
#include <gtest/gtest.h>

#include <sched.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/ChildProcess.h"

namespace {

// Text of blanks alone gives an empty string, and past that check the second search must succeed.
// For "\tab " the first index is 1, the last 2, and the length 2.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// /proc/cpuinfo as fields per processor number.
std::map<int, std::map<std::string, std::string>> KernelProcessors() {
  std::map<int, std::map<std::string, std::string>> processors;
  std::istringstream in(ReadWholeFile("/proc/cpuinfo"));
  std::string line;
  // No processor has been seen yet; fields before the first "processor" line are dropped.
  int current = -1;
  while (std::getline(in, line)) {
    // Splits at the first colon, so a value that contains colons stays whole. The empty lines
    // between processors have none and are skipped.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    // Switching before the store below puts the "processor" field itself under the new number.
    if (key == "processor") current = std::stoi(value);
    if (current >= 0) processors[current][key] = value;
  }
  return processors;
}

// Empty lines are kept as elements, but a newline at the very end adds none, which the line count
// of the console test relies on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The MHz figures the kernel gives for the time-stamp counter: its boot log when
// readable (the refined calibration, else the first detection), else the cpuinfo rates.
std::vector<double> KernelClockRatesMHz() {
  // A log that may not be read yields empty output, not a failure, and the search falls through to
  // cpuinfo.
  const TChildResult log = RunChild({"/bin/sh", "-c", "dmesg 2>/dev/null"});
  const std::regex refined("tsc: Refined TSC clocksource calibration: ([0-9.]+) MHz");
  const std::regex detected("tsc: Detected ([0-9.]+) MHz processor");
  std::smatch match;
  std::vector<double> rates;
  for (const std::string& line : Lines(log.Stdout)) {
    // The refined figure wins outright: it returns alone, even when a detected rate was already
    // collected.
    if (std::regex_search(line, match, refined)) return {std::stod(match[1])};
    // Only the first detected rate is kept, and the loop goes on in case a refined one follows.
    if (rates.empty() && std::regex_search(line, match, detected)) rates.push_back(std::stod(match[1]));
  }
  if (!rates.empty()) return rates;
  for (const auto& [number, fields] : KernelProcessors())
    if (fields.count("cpu MHz")) rates.push_back(std::stod(fields.at("cpu MHz")));
  return rates;
}

std::string RunUname(const char* option) {
  const TChildResult result = RunChild({"/bin/sh", "-c", std::string("uname ") + option});
  EXPECT_EQ(result.ExitCode, 0);
  // Keeps the first output line without its newline; with no newline, find gives npos and the
  // whole text is taken.
  return Trim(result.Stdout.substr(0, result.Stdout.find('\n')));
}

}  // namespace

TEST(ThisMachine, ProcessorLineNamesTheBrandAndTheVendor) {
  const auto kernel = KernelProcessors();
  ASSERT_FALSE(kernel.empty());
  const auto& first = kernel.begin()->second;
  const std::string line = ProcessorDescription();
  // rfind with position 0 can match only at the start, so a result of 0 means the line begins with
  // the model name. The tests below use the same idiom.
  EXPECT_EQ(line.rfind(first.at("model name"), 0), 0u) << line;
  EXPECT_NE(line.find("(" + first.at("vendor_id") + ", type "), std::string::npos) << line;
}

TEST(ThisMachine, ClockRateWithinOnePercentOfTheKernels) {
  const std::vector<double> kernelRates = KernelClockRatesMHz();
  // A missing kernel figure says nothing about the measurement, so the test is skipped, not
  // failed.
  if (kernelRates.empty()) GTEST_SKIP() << "the kernel reports no clock rate here";
  const std::string line = ProcessorDescription();
  std::smatch match;
  ASSERT_TRUE(std::regex_search(line, match, std::regex(", ([0-9]+\\.[0-9]) MHz")));
  const double lineMHz = std::stod(match[1]);
  bool close = false;
  // One matching rate is enough, since cpuinfo can list a different current rate for each
  // processor. For 3000 MHz the accepted range is 2970 to 3030.
  for (double rate : kernelRates) close = close || std::fabs(lineMHz - rate) <= rate / 100;
  EXPECT_TRUE(close) << line << " vs the kernel's " << kernelRates.front() << " MHz";
  // The line shows one decimal, so rounding may move it by up to 0.05 MHz from the measured rate.
  EXPECT_NEAR(lineMHz, MeasureClockRate() / 1e6, 0.05);
}

TEST(ThisMachine, OddApicIdAsTheKernelReportsTheInitialIdentifiers) {
  const auto kernel = KernelProcessors();
  const std::vector<int> allowed = AllowedProcessors();
  ASSERT_FALSE(allowed.empty());
  // Tries one, two and then the full set of allowed processors; the next line drops a count of 2
  // on a machine with a single one.
  for (std::uint32_t count : {std::uint32_t{1}, std::uint32_t{2}, static_cast<std::uint32_t>(allowed.size())}) {
    if (count > allowed.size()) continue;
    bool expected = false;
    for (std::uint32_t i = 0; i < count; ++i) {
      // Goes through the allowed list because the processors open to this process need not be
      // numbered from 0.
      const auto& fields = kernel.at(allowed[i]);
      if (!fields.count("initial apicid")) GTEST_SKIP() << "the kernel reports no initial APIC identifiers";
      // One odd identifier among the first count processors makes the expected answer true.
      expected = expected || std::stoi(fields.at("initial apicid")) % 2 == 1;
    }
    TProcessorCounts counts;
    counts.LogicalCount = count;
    EXPECT_EQ(HasOddApicId(counts), expected) << count << " processors";
  }
}

TEST(ThisMachine, AThreadRestrictedToAProcessorRunsThere) {
  const std::vector<int> allowed = AllowedProcessors();
  ASSERT_FALSE(allowed.empty());
  int ranOn = -1;
  // The restriction applies to the calling thread, so a short-lived thread takes it and the test's
  // own thread keeps its processors. Joining before the check makes ranOn ready to read.
  std::thread([&] {
    RestrictCurrentThreadToProcessor(allowed.back());
    ranOn = sched_getcpu();
  }).join();
  EXPECT_EQ(ranOn, allowed.back());
  // A processor the process may not use, or none at all, is refused with the system's error.
  EXPECT_THROW(RestrictCurrentThreadToProcessor(-1), EOSError);
  // CPU_SETSIZE is the first number that no longer fits a cpu_set_t. The one below it fits, so its
  // refusal rests on the process not being allowed that processor.
  EXPECT_THROW(RestrictCurrentThreadToProcessor(CPU_SETSIZE), EOSError);
  EXPECT_THROW(RestrictCurrentThreadToProcessor(CPU_SETSIZE - 1), EOSError);
}

TEST(ThisMachine, CountsAsTheSystemReportsThem) {
  const TProcessorCounts counts = CountProcessors();
  EXPECT_EQ(counts.LogicalCount, KernelProcessors().size());
  EXPECT_GE(counts.ThreadsPerCore, 1u);
  EXPECT_GE(counts.CoresPerPackage, 1u);
  // More than one thread per core is reported only when an odd APIC identifier was found, so
  // asking again must agree.
  if (counts.ThreadsPerCore > 1) {
    EXPECT_TRUE(HasOddApicId(counts));
  }
}

TEST(ThisMachine, XmlFragmentHoldsTheProcessorLine) {
  const std::string fragment = ProcessorXmlFragment();
  const std::string line = ProcessorDescription();
  EXPECT_EQ(fragment.rfind("<cpu infocount=\"", 0), 0u) << fragment;
  EXPECT_EQ(fragment.find('\n'), std::string::npos);
  const std::string tail = ">" + line + "</cpu>";
  // Without this the subtraction below would wrap around and substr would throw.
  ASSERT_GE(fragment.size(), tail.size());
  EXPECT_EQ(fragment.substr(fragment.size() - tail.size()), tail);
  const auto kernel = KernelProcessors();
  const auto& first = kernel.begin()->second;
  EXPECT_NE(fragment.find("vendor=\"" + first.at("vendor_id") + "\""), std::string::npos) << fragment;
  // The kernel adds the extended family to base family 15; the fragment puts it in front.
  const int family = std::stoi(first.at("cpu family"));
  // Kernel family 25 is 15 + 10, so the fragment shows 15 + 16 * 10 = 175, which is af in
  // hexadecimal. Below 15 both agree.
  const int shown = family >= 15 ? 15 + 16 * (family - 15) : family;
  EXPECT_NE(fragment.find("family=\"" + std::to_string(shown) + "\""), std::string::npos) << fragment;
  EXPECT_NE(fragment.find("stepping=\"" + first.at("stepping") + "\""), std::string::npos) << fragment;
}

TEST(ThisMachine, OSDescriptionFromOsReleaseAndUname) {
  std::string prettyName;
  std::smatch match;
  // /usr/lib/os-release is the standard fallback when the file in /etc is absent.
  const std::string osRelease = ReadWholeFile(FileExists("/etc/os-release") ? "/etc/os-release" : "/usr/lib/os-release");
  for (const std::string& line : Lines(osRelease))
    if (std::regex_match(line, match, std::regex("PRETTY_NAME=\"?([^\"]*)\"?"))) prettyName = match[1];
  const std::string release = RunUname("-r");
  // The match is anchored at the start only, so "6.1.0-28-amd64" yields 6, 1 and 0. It refers into
  // release, which has to stay alive until the comparison below.
  ASSERT_TRUE(std::regex_search(release, match, std::regex("^([0-9]+)\\.([0-9]+)\\.([0-9]+)"))) << release;
  EXPECT_EQ(OSDescription(), prettyName + " (" + RunUname("-s") + "." + match[1].str() + "." + match[2].str() + "." +
                                 match[3].str() + ") " + RunUname("-v"));
}

TEST(ThisMachine, ConsoleEnvironmentPrintsTheTabLinesAndTheFragment) {
  const TChildResult result = RunChild({std::string(QB_BIN_DIR "/quillbar-vu-glibc"), "--environment"});
  ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
  const std::vector<std::string> lines = Lines(result.Stdout);
  ASSERT_EQ(lines.size(), 6u) << result.Stdout;
  const std::string& processor = lines[0];
  // Copied, not bound by reference: the map that KernelProcessors returns is gone at the end of
  // this statement.
  const std::map<std::string, std::string> kernel = KernelProcessors().begin()->second;
  EXPECT_EQ(processor.rfind(kernel.at("model name"), 0), 0u) << processor;
  // The kernel's cpuinfo counts the family in decimal, the processor line in hexadecimal.
  EXPECT_EQ(lines[1].rfind("Family " + kernel.at("cpu family") + " in decimal", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], OSDescription());
  // The release in full, as uname prints it, below the line that shortens it.
  EXPECT_EQ(lines[4].rfind("Kernel " + RunUname("-s") + " " + RunUname("-r") + " (the line's \"", 0), 0u) << lines[4];
  EXPECT_EQ(lines[5].rfind("<cpu ", 0), 0u);
  // The text from the first ">" on must repeat the processor line exactly, so both have to come
  // from the same clock rate.
  EXPECT_EQ(lines[5].substr(lines[5].find('>')), ">" + processor + "</cpu>");
  // A surplus argument is a usage error: exit code 2 and nothing on standard output.
  const TChildResult extra = RunChild({std::string(QB_BIN_DIR "/quillbar-vu-glibc"), "--environment", "extra"});
  EXPECT_EQ(extra.ExitCode, 2);
  EXPECT_EQ(extra.Stdout, "");
}
