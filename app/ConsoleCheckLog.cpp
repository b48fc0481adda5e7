// --check-log: what the replay benchmarks' loader finds in usage logs.
#include <cinttypes>
#include <cstdio>

#include "app/ConsoleCommands.h"
#include "benchmarks/replay/ReplayBenchmarkUnit.h"

namespace {

void PrintCount(const char* label, NativeInt value) { std::printf("%-34s%" PRIdPTR "\n", label, value); }

}  // namespace

bool PrintUsageLogCheck(const std::string& fileName) {
  TUsageLogLoad load;
  const TString log = LoadUsageLog(fileName, &load);
  if (load.Status != TUsageLogStatus::Loaded) {
    std::fprintf(stderr, "%s\n", load.Message.c_str());
    return false;
  }
  const TUsageLogSummary s = AnalyseUsageLog(log);
  std::printf("Usage log:                        %s\n", load.Path.c_str());
  PrintCount("Bytes:", log.Length());
  PrintCount("Records:", s.Records);
  PrintCount("Bytes ignored at the end:", s.TrailingBytes);
  PrintCount("Allocations:", s.Allocations);
  PrintCount("  into a slot holding a block:", s.Overwrites);
  PrintCount("Reallocations:", s.Reallocations);
  PrintCount("  of a null slot:", s.NullReallocations);
  PrintCount("Frees:", s.Frees);
  PrintCount("  of a null slot:", s.NullFrees);
  PrintCount("Slots used:", s.SlotsUsed);
  PrintCount("Peak live blocks when played:", s.PeakLiveBlocks);
  std::printf("%-34s%" PRIu64 "\n", "Peak live bytes when played:", s.PeakLiveBytes);
  PrintCount("Records outside the format:", s.RecordsOutsideFormat);
  if (s.FirstRecordOutsideFormat < 0) {
    std::printf("Valid: the replays play this log\n");
    return true;
  }
  const TUsageLogRecord r = ReadUsageLogRecord(log, s.FirstRecordOutsideFormat);
  std::printf("First record outside the format:  %" PRIdPTR " (byte %" PRIdPTR
              "): OldIndex %d, Size %d, NewIndex %d: %s\n",
              s.FirstRecordOutsideFormat, s.FirstRecordOutsideFormat * UsageLogRecordSize, r.OldIndex, r.Size,
              r.NewIndex, s.Problem.c_str());
  std::printf("Not valid: the replays refuse this log\n");
  return false;
}

int ConsoleCheckLog(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "--check-log needs the file name of a usage log\n");
    return 2;
  }
  bool allValid = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) std::printf("\n");
    allValid = PrintUsageLogCheck(args[i]) && allValid;
  }
  return allValid ? 0 : 2;
}
