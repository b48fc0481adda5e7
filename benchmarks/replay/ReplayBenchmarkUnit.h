// Replay benchmarks: usage logs of other applications played back against the
// memory manager under test, on the calling thread or in a pool of worker threads.
// The log format and its reader are in UsageLog.h; here a log is held as a managed
// string, from the manager under test.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "benchmarks/replay/ReplaySlotTable.h"
#include "benchmarks/replay/UsageLog.h"
#include "framework/BenchmarkClassUnit.h"
#include "framework/DynamicArray.h"
#include "framework/ManagedString.h"
#include "platform/Errors.h"
#include "platform/Thread.h"

// ---- a loaded usage log ----

// Record k of a log, read in place.
inline TUsageLogRecord ReadUsageLogRecord(const TString& log, NativeInt k) {
  return ReadUsageLogRecord(log.Data(), k);
}

inline NativeInt UsageLogRecordCount(const TString& log) { return log.Length() / UsageLogRecordSize; }

inline NativeInt FindRecordOutsideFormat(const TString& log, std::string& problem) {
  return FindRecordOutsideFormat(log.Data(), log.Length(), problem);
}

inline TUsageLogSummary AnalyseUsageLog(const TString& log) { return AnalyseUsageLog(log.Data(), log.Length()); }

// The whole file as one string, or the empty string. A bare name is searched for in
// the program's folder, the current folder, then the folders of PATH.
TString LoadUsageLog(const std::string& fileName, TUsageLogLoad* load = nullptr);

// Why a named replay log was not loaded: the load's message and, for a log that is
// missing or empty (one the project records itself), how to record it.
std::string NamedLogRefusal(const TUsageLogLoad& load);
// Why a loaded log is not played (a record outside the format), or "".
std::string LogFormatRefusal(const std::string& path, const TString& log);
// The file names of the seven recorded logs of the named replays, in registry order.
const std::vector<std::string>& NamedReplayLogNames();

// ---- error messages that cannot travel as exceptions ----

// Shows an error message to the user. Standard error unless the main window has set
// its message box.
using TShowErrorMessage = void (*)(const std::string& text);
// Sets the handler (nullptr restores standard error); returns the previous one.
TShowErrorMessage SetShowErrorMessage(TShowErrorMessage handler);
void ShowErrorMessage(const std::string& text);

// A failed assertion: the message, and the unit and line that asserted.
class EAssertionFailed : public EQuillbarError {
 public:
  EAssertionFailed(const std::string& message, const char* unit, int line);
};

// ---- the single-thread replay ----

// Class-level answers of the replays.
class TReplayBenchmarkClass : public TBenchmarkClass {
 public:
  std::string GetBenchmarkName() const override { return "Usage Replay Benchmark"; }
  std::string GetBenchmarkDescription() const override;
  bool IsDefaultBenchmark() const override { return false; }
  TBenchmarkCategory GetCategory() const override { return bmSingleThreadReplay; }
  // Passes over the log in one run.
  virtual std::int32_t GetPlaybackCount() const { return 1; }
};

// Construction's pause before the run with full pauses, letting the system settle;
// tests shorten it.
extern std::uint32_t ReplaySettlePauseMs;

// The generic replay: plays "MMUsage.Log" from the program's folder, the current
// folder, the PATH folders or "/".
class TReplayBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TReplayBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();

  std::int32_t GetUsageBaseline() override;
  void RunBenchmark() override;
  // The log's own peak live bytes for the passes that run at once, where every pass
  // frees what it allocates; nothing for a log whose passes leave blocks behind.
  std::optional<TLiveBytes> KnownLiveBytes() const override;

  // One pass over the whole log on the calling thread, with PointerTable.
  void PlayUsageLog();
  std::int32_t GetPlaybackCount() const { return ReplayClass().GetPlaybackCount(); }

  TString UsageLog;
  TReplaySlotTable PointerTable;
  TString UsageLogFileName;

 protected:
  // A named replay: its log, and nothing else, or it cannot run.
  TReplayBenchmark(const TBenchmarkClass& benchmarkClass, const TString& usageLogFileName);
  const TReplayBenchmarkClass& ReplayClass() const {
    return static_cast<const TReplayBenchmarkClass&>(ClassType());
  }

 private:
  // Each loads UsageLog and returns the file it was found in.
  std::string LoadNamedLog();
  std::string LoadGenericLog();
  void AcceptLog(const std::string& path);
};

// Declares a replay of one named log of the family TFamily: its constructor names the
// log, Class() gives its answers.
#define QUILLBAR_NAMED_REPLAY(TBench, TFamily)              \
  class TBench : public TFamily {                           \
   public:                                                  \
    explicit TBench(const TBenchmarkClass& benchmarkClass); \
    static const TBenchmarkClass& Class();                  \
  }

QUILLBAR_NAMED_REPLAY(TReservationsSystemBenchmark, TReplayBenchmark);
QUILLBAR_NAMED_REPLAY(TXMLParserBenchmark, TReplayBenchmark);
QUILLBAR_NAMED_REPLAY(TDocumentClassificationBenchmark, TReplayBenchmark);

// ---- the multi-threaded replay ----

class TMultiThreadReplayBenchmarkClass : public TReplayBenchmarkClass {
 public:
  TBenchmarkCategory GetCategory() const override { return bmMultiThreadReplay; }
  // Worker threads running at the same time.
  virtual std::int32_t GetThreadCount() const { return 4; }
  // Thread runs in all.
  virtual std::int32_t GetThreadRunCount() const { return 100; }
};

class TReplayThread;

// The most worker threads one run keeps at once.
constexpr int MaximumReplayThreads = 64;

// Plays the log on the calling thread, then in a pool of GetThreadCount worker
// threads until GetThreadRunCount thread runs have been started.
class TMultiThreadReplayBenchmark : public TReplayBenchmark {
 public:
  explicit TMultiThreadReplayBenchmark(const TBenchmarkClass& benchmarkClass);

  void RunBenchmark() override;
  // The workers' passes at once, each with the slot table it asks for.
  std::optional<TLiveBytes> KnownLiveBytes() const override;

  std::int32_t GetThreadCount() const { return MultiThreadClass().GetThreadCount(); }
  std::int32_t GetThreadRunCount() const { return MultiThreadClass().GetThreadRunCount(); }

 protected:
  TMultiThreadReplayBenchmark(const TBenchmarkClass& benchmarkClass, const TString& usageLogFileName);
  const TMultiThreadReplayBenchmarkClass& MultiThreadClass() const {
    return static_cast<const TMultiThreadReplayBenchmarkClass&>(ClassType());
  }

 private:
  TReplayThread* NewReplayThread();
};

// One thread run: PlaybackCount passes over the shared log, each with a slot table of
// its own. Created suspended; its benchmark starts it, waits for it and frees it.
class TReplayThread : public TThread {
 public:
  TReplayThread(bool createSuspended, TMultiThreadReplayBenchmark* benchmark, std::int32_t playbackCount);

  std::int32_t PlaybackCount;
  TString UsageLog;  // shares the benchmark's log; only read
  TMultiThreadReplayBenchmark* Benchmark;

 protected:
  void Execute() override;
};

QUILLBAR_NAMED_REPLAY(TCorvaneBenchmark, TMultiThreadReplayBenchmark);
QUILLBAR_NAMED_REPLAY(TCorvaneComServerBenchmark, TMultiThreadReplayBenchmark);
QUILLBAR_NAMED_REPLAY(TWebbrokerReplayBenchmark, TMultiThreadReplayBenchmark);
QUILLBAR_NAMED_REPLAY(TTwinViewBenchmark, TMultiThreadReplayBenchmark);
