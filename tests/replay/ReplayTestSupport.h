// Shared pieces of the replay tests: usage logs written into a scratch current
// folder, a recording table that knows which blocks are live, and replays with
// class-level answers that a test chooses.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/replay/ReplayBenchmarkUnit.h"
#include "framework/RunProtocol.h"
#include "tests/support/CountingTraffic.h"
#include "tests/support/TestSupport.h"


inline std::string LogBytes(const std::vector<TUsageLogRecord>& records, std::size_t extraBytes = 0) {
  std::string bytes(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(TUsageLogRecord));
  bytes.append(extraBytes, '\x7f');
  return bytes;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

inline void WriteLog(const std::string& path, const std::vector<TUsageLogRecord>& records,
                     std::size_t extraBytes = 0) {
  WriteFile(path, LogBytes(records, extraBytes));
}

// Record builders in the order the log writes them.
constexpr TUsageLogRecord Alloc(std::int32_t slot, std::int32_t size, std::int32_t oldIndex = -1) {
  return {oldIndex, size, slot};
}
constexpr TUsageLogRecord Realloc(std::int32_t slot, std::int32_t size) { return {slot, size, slot}; }
constexpr TUsageLogRecord Free(std::int32_t slot) { return {slot, 0, -1}; }

// Records every call and follows the blocks handed out and not yet freed; blocks
// come zero-filled, so that a test can see which bytes were written.
class TLiveBlockMemoryManager : public TCountingTraffic {
 public:
  TLiveBlockMemoryManager() : TCountingTraffic(0, true) { SetRecording(true); }
  // The blocks that a replay leaves (its overwritten slots) go back.
  ~TLiveBlockMemoryManager() override { FreeLiveBlocks(); }
  // Sees every live block just before it goes back or is resized.
  virtual void BeforeFree(void* /*block*/, NativeUInt /*size*/) {}
  std::size_t LiveCount() const { return LiveBlocks(); }
  // The offsets of the block's bytes that are not 0.
  static std::vector<NativeUInt> WrittenOffsets(const void* block, NativeUInt size) {
    std::vector<NativeUInt> offsets;
    for (NativeUInt i = 0; i < size; ++i)
      if (static_cast<const unsigned char*>(block)[i] != 0) offsets.push_back(i);
    return offsets;
  }

 protected:
  // Resizes always move, zero-filling past the old contents.
  void* Substitute(const TRequest& request) override { return std::calloc(1, request.Size); }
  void Releasing(const TRequest& request, const TBlock& block) override { BeforeFree(request.In, block.Size); }
};

// A single-thread replay of "replay-test.log" with the pass count a test sets.
class TTestReplay;
class TTestReplayClass : public TBenchmarkClassOf<TTestReplay, TReplayBenchmarkClass> {
 public:
  std::string GetBenchmarkName() const override { return "Test replay"; }
  std::int32_t GetPlaybackCount() const override { return Passes; }
  std::int32_t Passes = 1;
};

inline constexpr TStringLiteral TestLogName{"replay-test.log"};

class TTestReplay : public TReplayBenchmark {
 public:
  explicit TTestReplay(const TBenchmarkClass& benchmarkClass) : TReplayBenchmark(benchmarkClass, TestLogName) {}
};

// A multi-threaded replay of the same log with the counts a test sets.
class TTestMultiThreadReplay;
class TTestMultiThreadReplayClass
    : public TBenchmarkClassOf<TTestMultiThreadReplay, TMultiThreadReplayBenchmarkClass> {
 public:
  std::string GetBenchmarkName() const override { return "Test multi-threaded replay"; }
  std::int32_t GetPlaybackCount() const override { return Passes; }
  std::int32_t GetThreadCount() const override { return Threads; }
  std::int32_t GetThreadRunCount() const override { return Runs; }
  std::int32_t Passes = 1;
  std::int32_t Threads = 4;
  std::int32_t Runs = 4;
};

class TTestMultiThreadReplay : public TMultiThreadReplayBenchmark {
 public:
  explicit TTestMultiThreadReplay(const TBenchmarkClass& benchmarkClass)
      : TMultiThreadReplayBenchmark(benchmarkClass, TestLogName) {}
};

// Construction pauses for nothing during a test.
class TNoSettlePause {
 public:
  TNoSettlePause() : saved_(ReplaySettlePauseMs) { ReplaySettlePauseMs = 0; }
  ~TNoSettlePause() { ReplaySettlePauseMs = saved_; }

 private:
  std::uint32_t saved_;
};

// Collects what a run shows.
