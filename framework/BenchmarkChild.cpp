/*
 * Measures one benchmark in a process of its own and carries the result back over standard output.
 * The child writes its samples and any latency or long-run figures first and its outcome line
 * last; the parent builds the command line, runs the child under a time limit, and turns the
 * captured output into a measurement or an exception. Writer and reader must agree on tags, field
 * order and escaping, so a change on one side needs the same change on the other. The measurer
 * checks the environment settings before it starts a first child.
 */
#include "framework/BenchmarkChild.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <sstream>
#include <string_view>
#include <type_traits>

#include "framework/LatencyEntryPoints.h"
#include "framework/LongRunSettings.h"
#include "framework/SettlePauses.h"
#include "platform/AddressSpace.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Sanitizer.h"

// The report, one line on standard output: "<tag> measured MTICKS PEAK RESIDENT
// STARTED READY CREATED SPANSTART SPANEND DESTROYED KINDS RESIDENTATEND USERUS SYSTEMUS
// MINORFAULTS MAJORFAULTS VOLUNTARY INVOLUNTARY IDLE" (IDLE the resident set after the
// idle second, "-" without one), "<tag> skipped REASON" or
// "<tag> error MESSAGE"; texts have backslash and line feed escaped.
namespace {

constexpr const char* ReportTag = "quillbar-benchmark-outcome";
constexpr const char* SampleTag = "quillbar-benchmark-samples";
constexpr const char* LatencyTag = "quillbar-benchmark-latency";
constexpr const char* LongRunTag = "quillbar-benchmark-long-run";
constexpr std::uint32_t DefaultTimeLimitSeconds = 1800;

// Escapes into a fixed buffer, so that an error report needs no heap.
void AppendEscaped(char* buffer, std::size_t size, std::size_t& used, const char* text) {
  // One pass adds at most two characters, and the bound keeps a place for the caller's line feed:
  // with 4096 bytes the last pass starts at 4092 at most and the line feed lands at 4094 at most.
  // Text beyond that is dropped.
  for (; *text != 0 && used + 3 < size; ++text) {
    if (*text == '\\' || *text == '\n') {
      buffer[used++] = '\\';
      buffer[used++] = *text == '\n' ? 'n' : '\\';
    } else {
      buffer[used++] = *text;
    }
  }
}

void ReportText(const char* kind, const char* text) {
  char buffer[4096];
  int n = std::snprintf(buffer, sizeof buffer, "%s %s ", ReportTag, kind);
  std::size_t used = n > 0 ? static_cast<std::size_t>(n) : 0;
  AppendEscaped(buffer, sizeof buffer, used, text);
  buffer[used++] = '\n';
  WriteStandardOutput(buffer, used);
}

// The samples as one block before the measurement line that vouches for them:
// "<tag> COUNT" and a line feed, then COUNT points as this program lays them out in
// memory (parent and child are the same executable), so that the tens of thousands of
// samples of a replay cost no formatting on either side.
static_assert(std::is_trivially_copyable_v<TTimelinePoint>);
void ReportTimeline(const TUsageTimelinePoints& points) {
  char header[96];
  const int n = std::snprintf(header, sizeof header, "%s %zu\n", SampleTag, points.size());
  WriteStandardOutput(header, static_cast<std::size_t>(n));
  WriteStandardOutput(reinterpret_cast<const char*>(points.data()), points.size() * sizeof(TTimelinePoint));
}

// A latency run's figures, one line before the measurement line.
void ReportLatency(const TLatencyFigures& figures) {
  const std::string line = std::string(LatencyTag) + " " + FormatLatencyFigures(figures) + "\n";
  WriteStandardOutput(line.data(), line.size());
}

// A long run's figures, one line before the measurement line.
void ReportLongRun(const TLongRunFigures& figures) {
  const std::string line = std::string(LongRunTag) + " " + FormatLongRunFigures(figures) + "\n";
  WriteStandardOutput(line.data(), line.size());
}

void ReportMeasurement(const TBenchmarkMeasurement& m) {
  char buffer[512];
  char idle[16] = "-";
  if (m.Cost.IdleSampled) std::snprintf(idle, sizeof idle, "%d", m.Cost.ResidentAfterIdleKB);
  const int n = std::snprintf(buffer, sizeof buffer,
                              "%s measured %" PRIu64 " %d %d %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64
                              " %" PRId64 " %" PRId64 " %s %d %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64
                              " %" PRId64 " %" PRId64 " %s\n",
                              ReportTag, m.MTicks, m.PeakKB, m.PeakResidentKB, m.StartedNs, m.ReadyNs, m.CreatedNs,
                              m.SpanStartNs, m.SpanEndNs, m.DestroyedNs, PeakKindsText(m.PeakKinds).c_str(),
                              m.Cost.ResidentAtEndKB, m.Cost.Usage.UserUs, m.Cost.Usage.SystemUs,
                              m.Cost.Usage.MinorFaults, m.Cost.Usage.MajorFaults, m.Cost.Usage.VoluntarySwitches,
                              m.Cost.Usage.InvoluntarySwitches, idle);
  WriteStandardOutput(buffer, static_cast<std::size_t>(n));
}

// Undoes AppendEscaped, from left to right so that pairs stay together: a backslash followed by
// the letter n was sent as two backslashes and n, and comes back as those two characters, not as a
// line feed. A lone backslash at the end is kept.
std::string Unescaped(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      result += text[i] == 'n' ? '\n' : text[i];
    } else {
      result += text[i];
    }
  }
  return result;
}

// Ends the child once its report is written.
int EndAfterReport(TBenchmarkChildEnd end, int exitCode) {
  if (end == TBenchmarkChildEnd::Immediate) EndProcessNow(exitCode);
  return exitCode;
}

}  // namespace

// ---- child side ----

int RunBenchmarkChild(const std::string& name, bool idleSample) {
  // Taken before anything else, so that looking up the class does not count as start-up time.
  const std::int64_t ready = QueryPerformanceCounter();
  const TBenchmarkClass* benchmarkClass = FindBenchmarkClass(name);
  if (benchmarkClass == nullptr) {
    std::fprintf(stderr, "Unknown benchmark '%s' (see --list for the names)\n", name.c_str());
    return 2;
  }
  // Stands if the setting read below is invalid: the exception is then reported as an error line
  // and the child ends by a plain return.
  TBenchmarkChildEnd end = TBenchmarkChildEnd::Normal;
  try {
    end = BenchmarkChildEnd();
    TBenchmarkMeasurement measurement =
        idleSample ? MeasureBenchmarkAndIdle(*benchmarkClass) : MeasureBenchmark(*benchmarkClass);
    if (measurement.Skipped) {
      ReportText("skipped", measurement.SkipReason.c_str());
      return EndAfterReport(end, 0);
    }
    measurement.StartedNs = 0;  // the parent knows when it started the child
    measurement.ReadyNs = ready;
    ReportTimeline(measurement.Timeline);
    if (measurement.Latency) ReportLatency(*measurement.Latency);
    if (measurement.LongRun) ReportLongRun(*measurement.LongRun);
    ReportMeasurement(measurement);
    return EndAfterReport(end, 0);
  } catch (const std::bad_alloc&) {
    ReportText("error", "Out of memory");
  } catch (const std::exception& e) {
    ReportText("error", e.what());
  } catch (...) {
    ReportText("error", "An error of unknown kind");
  }
  return EndAfterReport(end, 1);
}

// ---- parent side ----

std::uint32_t BenchmarkChildTimeLimitMs() {
  const char* setting = std::getenv("QUILLBAR_BENCHMARK_TIME_LIMIT");
  if (setting == nullptr) return DefaultTimeLimitSeconds * 1000;
  errno = 0;
  char* end = nullptr;
  const unsigned long long seconds = std::strtoull(setting, &end, 10);
  // strtoull skips leading blanks and takes a sign, turning -1 into a huge number, so the first
  // character must be a digit. The other tests refuse trailing text such as 30s, overflow and 0.
  // The upper bound, 4294967 s, keeps the product with 1000 within 32 bits.
  if (*setting < '0' || *setting > '9' || *end != 0 || errno != 0 || seconds == 0 || seconds > UINT32_MAX / 1000)
    throw EQuillbarError(std::string("Invalid time limit in QUILLBAR_BENCHMARK_TIME_LIMIT: '") + setting +
                         "' (a number of seconds, at least 1)");
  return static_cast<std::uint32_t>(seconds * 1000);
}

TBenchmarkChildEnd BenchmarkChildEnd() {
  const char* setting = std::getenv("QUILLBAR_BENCHMARK_EXIT");
  const std::string value = setting == nullptr ? "" : setting;
  if (value != "" && value != "immediate" && value != "normal")
    throw EQuillbarError("Invalid value in QUILLBAR_BENCHMARK_EXIT: '" + value + "' (immediate or normal)");
  // An AddressSanitizer build ends normally even when the setting says immediate; in other builds
  // immediate is the default.
  if (AddressSanitizerBuild || value == "normal") return TBenchmarkChildEnd::Normal;
  return TBenchmarkChildEnd::Immediate;
}

// Causes are weighed in a fixed order: the time limit, an error the child reported, a signal, then
// the exit code. A skipped or measured line counts only with no signal and exit code 0, so a child
// that crashes after its report still counts as failed.
TBenchmarkMeasurement InterpretBenchmarkChild(const TProcessOutcome& process, std::uint32_t timeLimitMs) {
  if (process.TimedOut)
    throw EQuillbarError("stopped after the time limit of " + std::to_string(timeLimitMs / 1000) + " s");
  std::string kind, rest;
  TUsageTimelinePoints timeline;
  std::optional<TLatencyFigures> latency;
  std::optional<TLongRunFigures> longRun;
  const std::string longRunPrefix = std::string(LongRunTag) + " ";
  const std::string samplePrefix = std::string(SampleTag) + " ";
  const std::string latencyPrefix = std::string(LatencyTag) + " ";
  const std::string prefix = std::string(ReportTag) + " ";
  const std::string_view output = process.Output;
  for (std::size_t start = 0; start < output.size();) {
    // Without a final line feed the line runs to the end of the output, and start then moves one
    // past it, which the computation of left has to allow for.
    const std::size_t end = std::min(output.find('\n', start), output.size());
    const std::string_view line = output.substr(start, end - start);
    start = end + 1;
    if (line.substr(0, samplePrefix.size()) == samplePrefix) {
      const std::string_view count = line.substr(samplePrefix.size());
      std::size_t points = 0;
      const std::from_chars_result r = std::from_chars(count.data(), count.data() + count.size(), points);
      // The count is compared with the number of points that fit in these bytes, since multiplying
      // a garbled count could overflow. The test comes before the resize, so that such a count
      // cannot ask for huge memory.
      const std::size_t left = start < output.size() ? output.size() - start : 0;
      // A block cut short means the child died while reporting: no result.
      if (r.ec != std::errc() || r.ptr != count.data() + count.size() || points > left / sizeof(TTimelinePoint))
        break;
      timeline.resize(points);
      // An empty timeline's data() may be null, which memcpy must not be given.
      if (points > 0) std::memcpy(timeline.data(), output.data() + start, points * sizeof(TTimelinePoint));
      // The raw points can contain line feed bytes, so they are stepped over whole; no line feed
      // follows them, and the next line starts right there.
      start += points * sizeof(TTimelinePoint);
      continue;
    }
    if (line.substr(0, latencyPrefix.size()) == latencyPrefix) {
      latency = ParseLatencyFigures(std::string(line.substr(latencyPrefix.size())));
      continue;
    }
    if (line.substr(0, longRunPrefix.size()) == longRunPrefix) {
      longRun = ParseLongRunFigures(std::string(line.substr(longRunPrefix.size())));
      continue;
    }
    // Other output of the child is passed over, and of several outcome lines the last one wins.
    if (line.substr(0, prefix.size()) != prefix) continue;
    const std::size_t blank = line.find(' ', prefix.size());
    kind = line.substr(prefix.size(), blank == std::string_view::npos ? std::string_view::npos : blank - prefix.size());
    rest = blank == std::string_view::npos ? "" : line.substr(blank + 1);
  }
  if (kind == "error") throw EQuillbarError(Unescaped(rest));
  if (process.Signal != 0) throw EQuillbarError("ended by " + SignalName(process.Signal));
  TBenchmarkMeasurement m;
  if (kind == "skipped" && process.ExitCode == 0) {
    m.Skipped = true;
    m.SkipReason = Unescaped(rest);
    return m;
  }
  if (kind == "measured" && process.ExitCode == 0) {
    std::istringstream fields(rest);
    std::string kinds, idle;
    // The order repeats that in ReportMeasurement. The kinds are read as one word, so their text
    // must hold no blank. A missing or unreadable field makes the whole condition false, and the
    // child counts as having given no result.
    if (fields >> m.MTicks >> m.PeakKB >> m.PeakResidentKB >> m.StartedNs >> m.ReadyNs >> m.CreatedNs >>
        m.SpanStartNs >> m.SpanEndNs >> m.DestroyedNs >> kinds >> m.Cost.ResidentAtEndKB >> m.Cost.Usage.UserUs >>
        m.Cost.Usage.SystemUs >> m.Cost.Usage.MinorFaults >> m.Cost.Usage.MajorFaults >>
        m.Cost.Usage.VoluntarySwitches >> m.Cost.Usage.InvoluntarySwitches >> idle) {
      if (idle != "-") {
        const std::from_chars_result r =
            std::from_chars(idle.data(), idle.data() + idle.size(), m.Cost.ResidentAfterIdleKB);
        if (r.ec != std::errc() || r.ptr != idle.data() + idle.size())
          throw EQuillbarError("ended with exit code 0 and a report that cannot be read");
        m.Cost.IdleSampled = true;
      }
      m.PeakKinds = ParsePeakKinds(kinds);
      m.Cost.Known = true;
      m.Timeline = std::move(timeline);
      m.Latency = latency;
      m.LongRun = longRun;
      return m;
    }
  }
  throw EQuillbarError("ended with exit code " + std::to_string(process.ExitCode) + " without a result");
}

TBenchmarkMeasurement MeasureBenchmarkInChild(const std::vector<std::string>& command,
                                              const TBenchmarkClass& benchmarkClass, std::uint32_t timeLimitMs,
                                              bool idleSample) {
  std::vector<std::string> argv = command;
  if (idleSample) argv.push_back(IdleSampleOption);
  argv.push_back(benchmarkClass.GetBenchmarkName());
  IdleSecondTaken(false);
  // Read before the process is created and put in place of the child's 0 below, so that the time
  // to start the child is covered.
  const std::int64_t started = QueryPerformanceCounter();
  std::vector<std::string> environment = {ChildAddressSpaceSetting()};
  if (const std::optional<std::string> minutes = ChosenLongRunSetting()) environment.push_back(*minutes);
  TBenchmarkMeasurement m = InterpretBenchmarkChild(RunProcess(argv, environment, timeLimitMs), timeLimitMs);
  m.StartedNs = started;
  IdleSecondTaken(m.Cost.IdleSampled);
  return m;
}

TBenchmarkMeasurer BenchmarkMeasurer(const std::vector<std::string>& command, const TIdleSampleChoice& idle) {
  // Without a child command the benchmark runs in this process, and idle is not consulted.
  if (command.empty()) return MeasureBenchmark;
  // Read once and captured, so each child gets the same limit and a bad value throws before the
  // first one.
  const std::uint32_t timeLimitMs = BenchmarkChildTimeLimitMs();
  BenchmarkChildEnd();  // a bad setting stops the run before its first child
  // Captures by value because the returned measurer outlives the arguments. An empty idle means no
  // idle sample.
  return [command, timeLimitMs, idle](const TBenchmarkClass& benchmarkClass) {
    return MeasureBenchmarkInChild(command, benchmarkClass, timeLimitMs, idle && idle(benchmarkClass));
  };
}

std::vector<std::string> OwnBenchmarkChildCommand() { return {ProgramPath(), BenchmarkChildOption}; }

// Appended to the program's own child command, the option and its value become argv[2] and
// argv[3], where LatencyChildEvery looks for them; MeasureBenchmarkInChild then adds its arguments
// after these.
std::vector<std::string> LatencyChildCommand(std::vector<std::string> childCommand, std::uint32_t every) {
  childCommand.push_back(LatencyEveryOption);
  childCommand.push_back(std::to_string(every));
  return childCommand;
}

// Answers 0 both for a command line of another form and for a value that ParseLatencyEvery
// refuses. The count is tested first because argv[3] must exist.
std::uint32_t LatencyChildEvery(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], BenchmarkChildOption) != 0 || std::strcmp(argv[2], LatencyEveryOption) != 0)
    return 0;
  const std::optional<std::uint32_t> every = ParseLatencyEvery(argv[3]);
  return every ? *every : 0;
}
