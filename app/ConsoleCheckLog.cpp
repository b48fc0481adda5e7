// --check-log: what the replay benchmarks' loader finds in usage logs.
#include <cinttypes>
#include <cstdio>

#include "app/ConsoleCommands.h"
#include "benchmarks/replay/ReplayBenchmarkUnit.h"

namespace {

void PrintCount(std::FILE* out, const char* label, NativeInt value) {
  // Labels are padded to 34 columns so that the values line up; the labels written out in full
  // below carry their own spaces up to the same column.
  std::fprintf(out, "%-34s%" PRIdPTR "\n", label, value);
}

}  // namespace

bool PrintUsageLogCheck(const std::string& fileName, std::FILE* out) {
  TUsageLogLoad load;
  const TString log = LoadUsageLog(fileName, &load);
  // A log that cannot be loaded prints nothing on out: the reason goes to standard error, and the
  // caller gets the same false as for a log outside the format.
  if (load.Status != TUsageLogStatus::Loaded) {
    std::fprintf(stderr, "%s\n", load.Message.c_str());
    return false;
  }
  const TUsageLogSummary s = AnalyseUsageLog(log);
  std::fprintf(out, "Usage log:                        %s\n", load.Path.c_str());
  PrintCount(out, "Bytes:", log.Length());
  PrintCount(out, "Records:", s.Records);
  PrintCount(out, "Bytes ignored at the end:", s.TrailingBytes);
  PrintCount(out, "Allocations:", s.Allocations);
  PrintCount(out, "  into a slot holding a block:", s.Overwrites);
  PrintCount(out, "Reallocations:", s.Reallocations);
  PrintCount(out, "  of a null slot:", s.NullReallocations);
  PrintCount(out, "Frees:", s.Frees);
  PrintCount(out, "  of a null slot:", s.NullFrees);
  PrintCount(out, "Slots used:", s.SlotsUsed);
  PrintCount(out, "Peak live blocks when played:", s.PeakLiveBlocks);
  std::fprintf(out, "%-34s%" PRIu64 "\n", "Peak live bytes when played:", s.PeakLiveBytes);
  PrintCount(out, "Records outside the format:", s.RecordsOutsideFormat);
  // A negative index means that no record lies outside the format. The counts above are printed
  // either way.
  if (s.FirstRecordOutsideFormat < 0) {
    std::fprintf(out, "Valid: the replays play this log\n");
    return true;
  }
  // The index counts from 0, so record 3 is reported at byte 3 * UsageLogRecordSize.
  const TUsageLogRecord r = ReadUsageLogRecord(log, s.FirstRecordOutsideFormat);
  std::fprintf(out, "First record outside the format:  %" PRIdPTR " (byte %" PRIdPTR
              "): OldIndex %d, Size %d, NewIndex %d: %s\n",
              s.FirstRecordOutsideFormat, s.FirstRecordOutsideFormat * UsageLogRecordSize, r.OldIndex, r.Size,
              r.NewIndex, s.Problem.c_str());
  std::fprintf(out, "Not valid: the replays refuse this log\n");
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
    // The call stands left of && so that every file is checked and printed; with allValid first,
    // one refused log would stop the checks of the rest.
    allValid = PrintUsageLogCheck(args[i]) && allValid;
  }
  return allValid ? 0 : 2;
}
