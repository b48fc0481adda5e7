#include "benchmarks/replay/ReplayBenchmarkUnit.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <exception>
#include <system_error>

#include "benchmarks/replay/UsageLogPass.h"
#include "framework/SettlePauses.h"
#include "platform/Clock.h"
#include "platform/Files.h"

// ---- a loaded usage log ----

namespace {

// Callback that gives the log reader its memory. owner is the TString in LoadUsageLog, and the
// returned pointer is that string's own storage, so the file is read straight into it.
char* StringBuffer(void* owner, NativeInt length) {
  TString& log = *static_cast<TString*>(owner);
  log = TString::New(length);
  return log.Data();
}

}  // namespace

TString LoadUsageLog(const std::string& fileName, TUsageLogLoad* load) {
  TString log;
  const TUsageLogLoad found = FindAndReadUsageLog(fileName, &StringBuffer, &log);
  // A read that fails after the buffer was handed out leaves a string with incomplete contents.
  // Callers get the whole file or the empty string.
  if (found.Status != TUsageLogStatus::Loaded) log.Release();
  if (load != nullptr) *load = found;
  return log;
}

// ---- error messages that cannot travel as exceptions ----

namespace {

void WriteToStandardError(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// Never null: it starts with the default, and SetShowErrorMessage puts the default back for
// nullptr, so ShowErrorMessage calls it without a test.
TShowErrorMessage showErrorMessage = &WriteToStandardError;

}  // namespace

TShowErrorMessage SetShowErrorMessage(TShowErrorMessage handler) {
  const TShowErrorMessage previous = showErrorMessage;
  showErrorMessage = handler != nullptr ? handler : &WriteToStandardError;
  return previous;
}

void ShowErrorMessage(const std::string& text) { showErrorMessage(text); }

EAssertionFailed::EAssertionFailed(const std::string& message, const char* unit, int line)
    : EQuillbarError(message + " (" + unit + ", line " + std::to_string(line) + ")") {}

// ---- the single-thread replay ----

std::uint32_t ReplaySettlePauseMs = 2000;

namespace {

// The generic log's places: Windows matched "MMUsage.Log" in any letter case, and the
// usage recorder writes "MMUsage.log" by default, so both spellings are looked for.
const char* const GenericLogPlaces[] = {"MMUsage.Log", "MMUsage.log"};

}  // namespace

TReplayBenchmark::TReplayBenchmark(const TBenchmarkClass& benchmarkClass)
    : TQuillbarDEVazezmark(benchmarkClass) {
  AcceptLog(LoadGenericLog());
}

TReplayBenchmark::TReplayBenchmark(const TBenchmarkClass& benchmarkClass, const TString& usageLogFileName)
    : TQuillbarDEVazezmark(benchmarkClass) {
  // Has to be stored first, because LoadNamedLog takes the name from this member.
  UsageLogFileName.Assign(usageLogFileName);
  AcceptLog(LoadNamedLog());
}

namespace {

// A log that is there but cannot be used; the generic replay names these beside its
// own message.
bool ExplainsRefusal(const TUsageLogLoad& load) {
  // Missing and empty files give false: the generic search passes over them in silence, and the
  // named one adds its hint on recording.
  return load.Status == TUsageLogStatus::Unreadable || load.Status == TUsageLogStatus::TooLarge;
}

}  // namespace

// Every refusal says why; a named log that is missing or empty is one the project
// records itself, so the reason says how.
std::string NamedLogRefusal(const TUsageLogLoad& load) {
  return ExplainsRefusal(load) ? load.Message : load.Message + "; \"make logs\" records the named replay logs";
}

std::string LogFormatRefusal(const std::string& path, const TString& log) {
  std::string problem;
  const NativeInt bad = FindRecordOutsideFormat(log, problem);
  if (bad < 0) return "";
  return path + ": record " + std::to_string(bad) + " is outside the usage-log format (" + problem +
         "); the log is not played";
}

std::string TReplayBenchmark::LoadNamedLog() {
  TUsageLogLoad load;
  UsageLog = LoadUsageLog(std::string(UsageLogFileName.Data(), UsageLogFileName.Length()), &load);
  if (load.Status != TUsageLogStatus::Loaded) {
    CanRun = false;
    SkipReason = NamedLogRefusal(load);
  }
  return load.Path;
}

std::string TReplayBenchmark::LoadGenericLog() {
  std::string reasons;
  for (const char* place : GenericLogPlaces) {
    TUsageLogLoad load;
    UsageLog = LoadUsageLog(place, &load);
    if (load.Status == TUsageLogStatus::Loaded) return load.Path;
    if (ExplainsRefusal(load)) reasons += "\n" + load.Message;
  }
  throw EQuillbarError("The file MMUsage.log could not be found in the program's folder (" + ProgramFolder() +
                       "), the current folder or the folders of PATH" + reasons);
}

// Checks every record once, sizes the slot table and pauses; a log outside the
// format is refused.
void TReplayBenchmark::AcceptLog(const std::string& path) {
  if (std::string refusal = LogFormatRefusal(path, UsageLog); !refusal.empty()) {
    CanRun = false;
    SkipReason = std::move(refusal);
    UsageLog.Release();
  }
  PointerTable.SetLength(UsageLogRecordCount(UsageLog));
  SettlePause(ReplaySettlePauseMs);
}

// The descriptor is built on the first call and lives until the program ends. The other Class
// methods below work the same way.
const TBenchmarkClass& TReplayBenchmark::Class() {
  static const TBenchmarkClassOf<TReplayBenchmark, TReplayBenchmarkClass> descriptor;
  return descriptor;
}

std::string TReplayBenchmarkClass::GetBenchmarkDescription() const {
  return "Plays back the memory operations of another application as recorded by the V&U usage "
         "recorder (libquillbar-recorder.so in the V&U folder). To record and replay the operations "
         "performed by your application:\r\n"
         "1) Start the application with the usage recorder loaded in front of it: "
         "LD_PRELOAD=<V&U folder>/libquillbar-recorder.so <your application>\r\n"
         "2) Run the application (a file MMUsage.log will be created in the current folder; the "
         "setting QUILLBAR_RECORD_FILE names another file).\r\n"
         "3) Copy the .log into the V&U folder.\r\n"
         "4) Run the V&U build of the memory manager to be tested (quillbar-vu-<manager>).\r\n"
         "5) Select this benchmark and run it.\r\n"
         "6) The V&U tool will replay the exact sequence of allocations/deallocations/reallocations of "
         "your application, giving you a good idea of how your app will perform with the given memory "
         "manager.";
}

// Counts the log and the slot table as part of the baseline, not as usage of the replayed
// application; the tables of worker threads are not included. A log of 120,000 bytes and 10,000
// slots of 8 bytes make 200,000 bytes, and the shift adds 195 KB.
std::int32_t TReplayBenchmark::GetUsageBaseline() {
  const std::uint32_t held = static_cast<std::uint32_t>(UsageLog.Length()) +
                             static_cast<std::uint32_t>(sizeof(void*)) *
                                 static_cast<std::uint32_t>(PointerTable.Length());
  return StartupUsageKB + static_cast<std::int32_t>(held >> 10);
}

std::optional<TLiveBytes> TReplayBenchmark::KnownLiveBytes() const {
  const TUsageLogSummary summary = AnalyseUsageLog(UsageLog);
  if (summary.Overwrites > 0) return std::nullopt;
  // One pass at a time; its slot table is the benchmark's, kept out by the baseline.
  return TLiveBytes{GetPlaybackCount() > 0 ? static_cast<std::int64_t>(summary.PeakLiveBytes) : 0, 0};
}

void TReplayBenchmark::PlayUsageLog() { UsageLogPass::PlayPass<false>(UsageLog, PointerTable.Data(), *this); }

void TReplayBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  const std::int32_t passes = GetPlaybackCount();
  for (std::int32_t i = 0; i < passes; ++i) PlayUsageLog();
}

// ---- the named single-thread replays ----

namespace {

// A named replay's descriptor base: how many passes over its log one run makes.
template <std::int32_t Passes>
class TReplayPasses : public TReplayBenchmarkClass {
 public:
  std::int32_t GetPlaybackCount() const override { return Passes; }
};

constexpr TStringLiteral ReservationsSystemLog{"Reservations_System_MMUsage.log"};
constexpr TStringLiteral XMLParserLog{"XMLParser_MMUsage.log"};
constexpr TStringLiteral DocumentClassificationLog{"Document_Classification_MMUsage.log"};

}  // namespace

TReservationsSystemBenchmark::TReservationsSystemBenchmark(const TBenchmarkClass& benchmarkClass)
    : TReplayBenchmark(benchmarkClass, ReservationsSystemLog) {}

const TBenchmarkClass& TReservationsSystemBenchmark::Class() {
  return DescribedBenchmarkClass<TReservationsSystemBenchmark, TReplayPasses<50>>(
      {.Name = "Replay: Reservations System",
       .Category = bmSingleThreadReplay,
       .Description = "A replay of typical operations performed by a reservations system: Bookings and clients "
                      "are created and checked in/out and transactions are processed."});
}

TXMLParserBenchmark::TXMLParserBenchmark(const TBenchmarkClass& benchmarkClass)
    : TReplayBenchmark(benchmarkClass, XMLParserLog) {}

const TBenchmarkClass& TXMLParserBenchmark::Class() {
  return DescribedBenchmarkClass<TXMLParserBenchmark, TReplayPasses<15>>(
      {.Name = "Replay: XML Parser",
       .Category = bmSingleThreadReplay,
       .Description = "A recording of a XML parser opening an 11 MB XML file (an Openoffice spreadsheet) and "
                      "building  a complete DOM (the spreadsheet is then altered in memory and saved back). It is "
                      "characterized by the allocation of a lot of small blocks."});
}

TDocumentClassificationBenchmark::TDocumentClassificationBenchmark(const TBenchmarkClass& benchmarkClass)
    : TReplayBenchmark(benchmarkClass, DocumentClassificationLog) {}

const TBenchmarkClass& TDocumentClassificationBenchmark::Class() {
  return DescribedBenchmarkClass<TDocumentClassificationBenchmark, TReplayPasses<30>>(
      {.Name = "Replay: Document Classification",
       .Category = bmSingleThreadReplay,
       .Description =
           "A recording of a document indexing and classification application (https://www.python.org)."});
}

// ---- the multi-threaded replay ----

TReplayThread::TReplayThread(bool createSuspended, TMultiThreadReplayBenchmark* benchmark,
                             std::int32_t playbackCount)
    : TThread(createSuspended), PlaybackCount(playbackCount), Benchmark(benchmark) {}

void TReplayThread::Execute() {
  for (std::int32_t i = 0; i < PlaybackCount; ++i) {
    TDynArray<void*> slots;
    slots.SetLength(UsageLogRecordCount(UsageLog));
    UsageLogPass::PlayPass<true>(UsageLog, slots.Data(), *Benchmark);
  }
}

TMultiThreadReplayBenchmark::TMultiThreadReplayBenchmark(const TBenchmarkClass& benchmarkClass)
    : TReplayBenchmark(benchmarkClass) {}

TMultiThreadReplayBenchmark::TMultiThreadReplayBenchmark(const TBenchmarkClass& benchmarkClass,
                                                         const TString& usageLogFileName)
    : TReplayBenchmark(benchmarkClass, usageLogFileName) {}

// Created suspended because UsageLog is set only after construction and Execute must not run
// before that. The caller owns the thread and has to resume and delete it.
TReplayThread* TMultiThreadReplayBenchmark::NewReplayThread() {
  auto* thread = NewThread<TReplayThread>(true, this, GetPlaybackCount());
  thread->UsageLog.Assign(UsageLog);
  return thread;
}

namespace {

// The system's text for a failed wait.
void ShowWaitFailure(int errorCode) { ShowErrorMessage(SysErrorMessage(errorCode)); }

}  // namespace

std::optional<TLiveBytes> TMultiThreadReplayBenchmark::KnownLiveBytes() const {
  const std::optional<TLiveBytes> onePass = TReplayBenchmark::KnownLiveBytes();
  // Without workers only the calling thread's passes run.
  if (!onePass || onePass->PeakBytes == 0 || GetThreadCount() <= 0) return onePass;
  const NativeInt records = UsageLogRecordCount(UsageLog);
  const std::int64_t slotTable = records > 0 ? records * static_cast<std::int64_t>(sizeof(void*)) + ArrayHeaderSize : 0;
  return TLiveBytes{std::max(onePass->PeakBytes, GetThreadCount() * (onePass->PeakBytes + slotTable)), 0};
}

// Plays the single-threaded passes first, then keeps threadCount workers going, replacing one that
// ends until threadRuns have been started. With 8 threads and 16 runs, 8 start together and the
// loop adds runs 8 to 15. If threadRuns is not above threadCount, the loop is skipped and
// threadCount workers still run.
void TMultiThreadReplayBenchmark::RunBenchmark() {
  TReplayBenchmark::RunBenchmark();
  const std::int32_t threadCount = GetThreadCount();
  const std::int32_t threadRuns = GetThreadRunCount();
  if (threadCount > MaximumReplayThreads)
    throw EAssertionFailed("Maximum 64 simultaneously running threads in TMultiThreadReplayBenchmark",
                           "ReplayBenchmarkUnit", __LINE__);
  // Null marks a position without a worker, so the cleanup can go over the array even when
  // creation failed halfway.
  TThread* threads[MaximumReplayThreads] = {};
  // The first worker's error: no thread run starts after it, and it is raised once
  // every worker has been freed, so that a run cut short never passes for a result.
  std::exception_ptr failure;
  const auto freeEnded = [&](int position) {
    if (threads[position] == nullptr) return;
    // Has to be read before the delete, which ends the thread object. Only the first error found
    // is kept.
    if (!failure) failure = threads[position]->FatalException();
    delete threads[position];
    threads[position] = nullptr;
  };
  try {
    // The workers are created before any is resumed, so a failure to create one comes before a
    // worker has begun to replay.
    for (int i = 0; i < threadCount; ++i) threads[i] = NewReplayThread();
    for (int i = 0; i < threadCount; ++i) threads[i]->Resume();
    for (std::int32_t run = threadCount; run < threadRuns; ++run) {
      int position = -1;
      int waitError = EINVAL;  // also when there is no thread to wait for
      try {
        if (threadCount > 0) position = WaitForAnyThread(threads, threadCount);
      } catch (const std::system_error& e) {
        // position keeps its -1, so a failed wait takes the same branch as an index out of range.
        waitError = e.code().value();
      }
      if (position < 0 || position >= threadCount) {
        ShowWaitFailure(waitError);
        break;
      }
      freeEnded(position);
      // Leaves this position null, which the loops below allow for. Otherwise it is refilled at
      // once, so the next wait again has threadCount threads.
      if (failure) break;
      threads[position] = NewReplayThread();
      threads[position]->Resume();
    }
    // One failed wait does not stop the waiting for the others. The first error code is kept and
    // shown once the workers are freed.
    int waitError = 0;
    for (int i = 0; i < threadCount; ++i) {
      if (threads[i] == nullptr) continue;
      try {
        threads[i]->WaitFor();
      } catch (const EOSError& e) {
        if (waitError == 0) waitError = e.ErrorCode();
      }
    }
    // Goes by position, so if several of the last workers failed, the lowest position's error is
    // kept, unless the loop above already found one.
    for (int i = 0; i < threadCount; ++i) freeEnded(i);
    if (waitError != 0) ShowWaitFailure(waitError);
  } catch (...) {
    // No worker outlives the run: freeing a thread waits for its body to end.
    for (int i = 0; i < threadCount; ++i) {
      delete threads[i];
      threads[i] = nullptr;
    }
    throw;
  }
  if (failure) std::rethrow_exception(failure);
}

// ---- the named multi-threaded replays ----

namespace {

// A named multi-threaded replay's descriptor base: passes over the log per thread run,
// threads at once, thread runs in all.
template <std::int32_t Passes, std::int32_t Threads, std::int32_t Runs>
class TReplayThreads : public TMultiThreadReplayBenchmarkClass {
 public:
  std::int32_t GetPlaybackCount() const override { return Passes; }
  std::int32_t GetThreadCount() const override { return Threads; }
  std::int32_t GetThreadRunCount() const override { return Runs; }
};

constexpr TStringLiteral CorvaneLog{"Corvane_MMUsage.log"};
constexpr TStringLiteral CorvaneComServerLog{"TesselCom+Server_MMUsage.log"};
constexpr TStringLiteral WebbrokerLog{"WebBroker_MMUsage.log"};
constexpr TStringLiteral TwinViewLog{"TwinView3_MMUsage.log"};

constexpr std::int32_t WebbrokerPasses = 1, WebbrokerThreads = 8, WebbrokerRuns = 16;

}  // namespace

// Uses the named constructor, so a log that fails to load leaves an object with a SkipReason and
// does not throw. The three constructors below do the same.
TCorvaneBenchmark::TCorvaneBenchmark(const TBenchmarkClass& benchmarkClass)
    : TMultiThreadReplayBenchmark(benchmarkClass, CorvaneLog) {}

const TBenchmarkClass& TCorvaneBenchmark::Class() {
  return DescribedBenchmarkClass<TCorvaneBenchmark, TReplayThreads<1, 16, 200>>(
      {.Name = "Replay: Corvane - 16 threads",
       .Category = bmMultiThreadReplay,
       .Description = "A play-back of the generation of about 300 web pages with the Corvane application, a "
                      "real-world Apache/ISAPI web server extension (see https://www.php.net). The application "
                      "involves mostly string manipulations."});
}

TCorvaneComServerBenchmark::TCorvaneComServerBenchmark(const TBenchmarkClass& benchmarkClass)
    : TMultiThreadReplayBenchmark(benchmarkClass, CorvaneComServerLog) {}

const TBenchmarkClass& TCorvaneComServerBenchmark::Class() {
  return DescribedBenchmarkClass<TCorvaneComServerBenchmark, TReplayThreads<1, 4, 200>>(
      {.Name = "Replay: Tessel COM+ Server - 4 threads",
       .Category = bmMultiThreadReplay,
       .Description = "A play-back of the COM+ server side of the Corvane application (see Corvane Benchmark). "
                      "The application involves mostly database operations: constructing and executing SQL "
                      "queries and retrieving results in datasets."});
}

TWebbrokerReplayBenchmark::TWebbrokerReplayBenchmark(const TBenchmarkClass& benchmarkClass)
    : TMultiThreadReplayBenchmark(benchmarkClass, WebbrokerLog) {}

const TBenchmarkClass& TWebbrokerReplayBenchmark::Class() {
  return DescribedBenchmarkClass<TWebbrokerReplayBenchmark,
                                 TReplayThreads<WebbrokerPasses, WebbrokerThreads, WebbrokerRuns>>(
      {.Name = "Replay: Webbroker - " + std::to_string(WebbrokerThreads) + " thread(s)",
       .Category = bmMultiThreadReplay,
       .Description = "Plays back the memory operations of a webbroker app that was recorded by the RERazerIrodid "
                      "utility. The recording is played back " +
                      std::to_string(WebbrokerPasses * WebbrokerRuns) + " times using a maximum of " +
                      std::to_string(WebbrokerThreads) + " thread(s)."});
}

TTwinViewBenchmark::TTwinViewBenchmark(const TBenchmarkClass& benchmarkClass)
    : TMultiThreadReplayBenchmark(benchmarkClass, TwinViewLog) {}

const TBenchmarkClass& TTwinViewBenchmark::Class() {
  return DescribedBenchmarkClass<TTwinViewBenchmark, TReplayThreads<15, 4, 4>>(
      {.Name = "Replay: Twinview 3 - 4 threads",
       .Category = bmMultiThreadReplay,
       .SpeedWeight = 0.4,
       .Description = "A recording of the Twinview application comparing two files (https://www.python.org)."});
}

const std::vector<std::string>& NamedReplayLogNames() {
  static const std::vector<std::string> names = {
      ReservationsSystemLog.Chars, XMLParserLog.Chars,   DocumentClassificationLog.Chars, CorvaneLog.Chars,
      CorvaneComServerLog.Chars,   WebbrokerLog.Chars, TwinViewLog.Chars};
  return names;
}
