// quillbar-logstat: checks usage logs with the replays' own reader and rules, and
// prints their size, record counts and peak live bytes (as a replay pass sees them).
//
//   quillbar-logstat [--header] FILE...
//
// One line per file: name, bytes, records, allocations, reallocations, frees,
// slots used, peak live bytes. Exit status 1 when a file is outside the format
// (the first offending record is named on standard error), 2 on a usage error or
// a file the replays would not load (missing, empty, not a regular file, too large).
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchmarks/replay/UsageLog.h"

namespace {

char* VectorBuffer(void* owner, NativeInt length) {
  auto& bytes = *static_cast<std::vector<char>*>(owner);
  bytes.resize(static_cast<std::size_t>(length));
  return bytes.data();
}

// Prints the line of one log; returns its exit status.
int CheckLog(const std::string& file) {
  std::vector<char> bytes;
  const TUsageLogLoad load = ReadUsageLogFile(file, &VectorBuffer, &bytes);
  if (load.Status != TUsageLogStatus::Loaded) {
    std::fprintf(stderr, "quillbar-logstat: %s\n", load.Message.c_str());
    return 2;
  }
  const NativeInt length = static_cast<NativeInt>(bytes.size());
  const TUsageLogSummary s = AnalyseUsageLog(bytes.data(), length);
  if (s.FirstRecordOutsideFormat >= 0) {
    std::fprintf(stderr, "quillbar-logstat: %s: outside the format: record %" PRIdPTR ": %s\n", file.c_str(),
                 s.FirstRecordOutsideFormat, s.Problem.c_str());
    return 1;
  }
  std::printf("%s %" PRIdPTR " %" PRIdPTR " %" PRIdPTR " %" PRIdPTR " %" PRIdPTR " %" PRIdPTR " %" PRIu64 "\n",
              file.c_str(), length, s.Records, s.Allocations, s.Reallocations, s.Frees, s.SlotsUsed,
              s.PeakLiveBytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool header = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--header") == 0)
      header = true;
    else if (argv[i][0] == '-') {
      std::fprintf(stderr, "quillbar-logstat: unknown option %s\n", argv[i]);
      return 2;
    } else
      files.emplace_back(argv[i]);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: quillbar-logstat [--header] FILE...\n");
    return 2;
  }
  if (header) std::printf("file bytes records allocs reallocs frees slots peak_bytes\n");
  int status = 0;
  for (const std::string& file : files) {
    const int result = CheckLog(file);
    if (result > status) status = result;
  }
  return status;
}
