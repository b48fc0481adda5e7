#include "framework/BenchmarkChild.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>

#include "platform/AddressSpace.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Files.h"

// The report, one line on standard output: "<tag> measured MTICKS PEAK RESIDENT
// STARTED READY CREATED SPANSTART SPANEND DESTROYED", "<tag> skipped REASON" or
// "<tag> error MESSAGE"; texts have backslash and line feed escaped.
namespace {

constexpr const char* ReportTag = "quillbar-benchmark-outcome";
constexpr const char* SampleTag = "quillbar-benchmark-sample";
constexpr std::uint32_t DefaultTimeLimitSeconds = 1800;

// Escapes into a fixed buffer, so that an error report needs no heap.
void AppendEscaped(char* buffer, std::size_t size, std::size_t& used, const char* text) {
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

// One line per usage sample, before the measurement line that vouches for them.
void ReportTimeline(const TUsageTimelinePoints& points) {
  char buffer[8192];
  std::size_t used = 0;
  for (const TTimelinePoint& p : points) {
    if (used + 96 > sizeof buffer) {
      WriteStandardOutput(buffer, used);
      used = 0;
    }
    // Whole microseconds: no decimal separator for a locale to change.
    const int n = std::snprintf(buffer + used, sizeof buffer - used, "%s %lld %d %d\n", SampleTag,
                                static_cast<long long>(p.Ms * 1000), p.AddressSpaceKB, p.ResidentKB);
    if (n > 0) used += static_cast<std::size_t>(n);
  }
  WriteStandardOutput(buffer, used);
}

void ReportMeasurement(const TBenchmarkMeasurement& m) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer,
                              "%s measured %" PRIu64 " %d %d %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64
                              " %" PRId64 " %" PRId64 "\n",
                              ReportTag, m.MTicks, m.PeakKB, m.PeakResidentKB, m.StartedNs, m.ReadyNs, m.CreatedNs,
                              m.SpanStartNs, m.SpanEndNs, m.DestroyedNs);
  WriteStandardOutput(buffer, static_cast<std::size_t>(n));
}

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

}  // namespace

// ---- child side ----

int RunBenchmarkChild(const std::string& name) {
  const std::int64_t ready = QueryPerformanceCounter();
  const NativeInt index = FindBenchmarkByName(name);
  if (index < 0) {
    std::fprintf(stderr, "Unknown benchmark '%s' (see --list for the names)\n", name.c_str());
    return 2;
  }
  try {
    TBenchmarkMeasurement measurement = MeasureBenchmark(*BenchmarkRegistry[index]);
    if (measurement.Skipped) {
      ReportText("skipped", measurement.SkipReason.c_str());
      return 0;
    }
    measurement.StartedNs = 0;  // the parent knows when it started the child
    measurement.ReadyNs = ready;
    ReportTimeline(measurement.Timeline);
    ReportMeasurement(measurement);
    return 0;
  } catch (const std::bad_alloc&) {
    ReportText("error", "Out of memory");
  } catch (const std::exception& e) {
    ReportText("error", e.what());
  } catch (...) {
    ReportText("error", "An error of unknown kind");
  }
  return 1;
}

// ---- parent side ----

std::uint32_t BenchmarkChildTimeLimitMs() {
  const char* setting = std::getenv("QUILLBAR_BENCHMARK_TIME_LIMIT");
  if (setting == nullptr) return DefaultTimeLimitSeconds * 1000;
  errno = 0;
  char* end = nullptr;
  const unsigned long long seconds = std::strtoull(setting, &end, 10);
  if (*setting < '0' || *setting > '9' || *end != 0 || errno != 0 || seconds == 0 || seconds > UINT32_MAX / 1000)
    throw EQuillbarError(std::string("Invalid time limit in QUILLBAR_BENCHMARK_TIME_LIMIT: '") + setting +
                         "' (a number of seconds, at least 1)");
  return static_cast<std::uint32_t>(seconds * 1000);
}

TBenchmarkMeasurement InterpretBenchmarkChild(const TProcessOutcome& process, std::uint32_t timeLimitMs) {
  if (process.TimedOut)
    throw EQuillbarError("stopped after the time limit of " + std::to_string(timeLimitMs / 1000) + " s");
  std::string kind, rest;
  TUsageTimelinePoints timeline;
  const std::string samplePrefix = std::string(SampleTag) + " ";
  std::istringstream lines(process.Output);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, samplePrefix.size(), samplePrefix) == 0) {
      TTimelinePoint point{};
      long long microseconds = 0;
      std::istringstream fields(line.substr(samplePrefix.size()));
      if (fields >> microseconds >> point.AddressSpaceKB >> point.ResidentKB) {
        point.Ms = static_cast<double>(microseconds) / 1000;
        timeline.push_back(point);
      }
      continue;
    }
    const std::string prefix = std::string(ReportTag) + " ";
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const std::size_t blank = line.find(' ', prefix.size());
    kind = line.substr(prefix.size(), blank == std::string::npos ? std::string::npos : blank - prefix.size());
    rest = blank == std::string::npos ? "" : line.substr(blank + 1);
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
    if (fields >> m.MTicks >> m.PeakKB >> m.PeakResidentKB >> m.StartedNs >> m.ReadyNs >> m.CreatedNs >>
        m.SpanStartNs >> m.SpanEndNs >> m.DestroyedNs) {
      m.Timeline = std::move(timeline);
      return m;
    }
  }
  throw EQuillbarError("ended with exit code " + std::to_string(process.ExitCode) + " without a result");
}

TBenchmarkMeasurement MeasureBenchmarkInChild(const std::vector<std::string>& command,
                                              const TBenchmarkClass& benchmarkClass, std::uint32_t timeLimitMs) {
  std::vector<std::string> argv = command;
  argv.push_back(benchmarkClass.GetBenchmarkName());
  const std::int64_t started = QueryPerformanceCounter();
  TBenchmarkMeasurement m =
      InterpretBenchmarkChild(RunProcess(argv, {ChildAddressSpaceSetting()}, timeLimitMs), timeLimitMs);
  m.StartedNs = started;
  return m;
}

TBenchmarkMeasurer BenchmarkMeasurer(const std::vector<std::string>& command) {
  if (command.empty()) return MeasureBenchmark;
  const std::uint32_t timeLimitMs = BenchmarkChildTimeLimitMs();
  return [command, timeLimitMs](const TBenchmarkClass& benchmarkClass) {
    return MeasureBenchmarkInChild(command, benchmarkClass, timeLimitMs);
  };
}

std::vector<std::string> OwnBenchmarkChildCommand() { return {ProgramPath(), BenchmarkChildOption}; }
