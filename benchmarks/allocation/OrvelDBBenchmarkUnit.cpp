#include "benchmarks/allocation/OrvelDBBenchmarkUnit.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "framework/PointerList.h"
#include "framework/Random.h"
#include "framework/StringList.h"
#include "platform/Errors.h"
#include "platform/MemoryManager.h"
#include "platform/OptimisationBarrier.h"

std::string TOrvelBenchmarkClass::GetBenchmarkName() const {
  return "OrvelDB with " + std::to_string(GetThreadCount()) + " thread(s)";
}

std::string TOrvelBenchmarkClass::GetBenchmarkDescription() const {
  return "The benchmark taken from the OrvelDB web site. Memory usage was slightly reduced to "
         "accommodate machines with 256MB RAM with up to 8 threads.";
}

// ---- the object kinds ----

namespace OrvelDB {

namespace {

// Only an object's instance block matters, so one class serves all seven kinds.
class TWorkloadObject final : public TObject {};

constexpr NativeInt P = sizeof(void*);
// Pointer fields (the class pointer among them) take a pointer each; the other fields
// take the bytes of the class library's layout. Unsigned, so that the compiler sees
// that the fill below never gets a negative size.
constexpr std::uint16_t InstanceSizes[ObjectKindCount] = {
    8 * P + 24,  // string list
    P,           // the root object class
    2 * P + 8,   // pointer list
    2 * P + 4,   // bit set
    2 * P + 4,   // collection item
    4 * P + 8,   // collection
    P,           // abstract stream
};

}  // namespace

TObject* CreateObjectOfKind(std::int32_t kind) {
  if (kind < 0 || kind >= ObjectKindCount) throw ERangeError();
  const NativeInt size = InstanceSizes[kind];
  void* block = GetMem(size);
  std::memset(block, 0, static_cast<std::size_t>(size));
  return ::new (block) TWorkloadObject;
}

// ---- the phases ----

namespace {

constexpr std::int64_t PointerPhaseSampleSteps = 65536;
constexpr std::int64_t StringPhaseSampleSteps = 4096;
constexpr NativeInt RawBlockSizes = 16384;

// Releases the items still in the list, last to first, then the list.
template <void (*Release)(void*)>
void ReleaseItemsAndList(TList* list) {
  for (NativeInt i = list->Count() - 1; i >= 0; --i) Release(list->Get(i));
  delete list;
}

// A phase over a pointer list: each step makes an item and adds it, then deletes the
// item of a drawn index below 2,048 when the list has it.
template <void* (*Make)(), void (*Release)(void*)>
void RunPointerListPhase(TOrvelBenchmark& benchmark) {
  const std::int64_t count = benchmark.GetIterationCount();
  TList* list = new TList;
  try {
    for (std::int64_t s = 0; s <= count; ++s) {
      void* item = Make();
      try {
        list->Add(item);
      } catch (...) {
        Release(item);
        throw;
      }
      const NativeInt k = Random(ListSlots);
      if (k < list->Count()) {
        void* deleted = list->Get(k);
        list->Delete(k);
        Release(deleted);
      }
      if (s % PointerPhaseSampleSteps == 0) benchmark.UpdatePeakUsage();
    }
  } catch (...) {
    ReleaseItemsAndList<Release>(list);
    throw;
  }
  ReleaseItemsAndList<Release>(list);
}

void* NewRawBlock() {
  const NativeInt size = Random(RawBlockSizes);
  auto* bytes = static_cast<std::uint8_t*>(GetMem(size));
  for (NativeInt offset = 0; offset < size; offset += 4096) bytes[offset] = 13;
  if (size > 0) bytes[size - 1] = 13;
  // The marker writes are measured work: keep them.
  KeepWrites(bytes);
  return bytes;
}

void FreeRawBlock(void* block) { FreeMem(block); }

void* NewSmallObject() { return CreateObjectOfKind(Random(ObjectKindCount)); }

void DestroySmallObject(void* object) { delete static_cast<TObject*>(object); }

constexpr TStringLiteral Letter("A");

}  // namespace

void RunRawBlockPhase(TOrvelBenchmark& benchmark) { RunPointerListPhase<&NewRawBlock, &FreeRawBlock>(benchmark); }

void RunSmallObjectPhase(TOrvelBenchmark& benchmark) {
  RunPointerListPhase<&NewSmallObject, &DestroySmallObject>(benchmark);
}

void RunShortStringPhase(TOrvelBenchmark& benchmark, TString& text) {
  const TString letter(Letter);
  const std::int64_t count = benchmark.GetIterationCount();
  // Destroying the list releases its strings, also when an error ends the phase.
  std::unique_ptr<TStringList> list(new TStringList);
  for (std::int64_t s = 0; s <= count; ++s) {
    text.Release();
    const std::int32_t m = Random(250);
    for (std::int32_t j = 0; j <= m; ++j) text.Append(letter);
    list->Add(text);
    if (s % StringPhaseSampleSteps == 0) benchmark.UpdatePeakUsage();
    const NativeInt k = Random(ListSlots);
    if (k < list->Count()) list->Delete(k);
  }
}

// ---- the worker ----

TTestThread::TTestThread(TOrvelBenchmark* benchmark) : TThread(false), Benchmark(benchmark) {
  FreeOnTerminate = true;
}

void TTestThread::Execute() {
  TString text;  // outlives the release: the benchmark may be gone when it goes
  try {
    RunRawBlockPhase(*Benchmark);
    RunSmallObjectPhase(*Benchmark);
    RunShortStringPhase(*Benchmark, text);
  } catch (...) {
    Benchmark->WorkerFailed(std::current_exception());
  }
  Benchmark->Semaphore.Release();
}

}  // namespace OrvelDB

// ---- the benchmark ----

TOrvelBenchmark::TOrvelBenchmark(const TOrvelBenchmarkClass& benchmarkClass)
    : TQuillbarDEVazezmark(benchmarkClass), orvelClass_(benchmarkClass) {}

void TOrvelBenchmark::WorkerFailed(std::exception_ptr error) {
  if (!workerFailed_.exchange(true)) workerError_ = std::move(error);
}

void TOrvelBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  const std::int32_t threads = GetThreadCount();
  std::int32_t started = 0;
  std::exception_ptr failure;
  try {
    for (; started < threads; ++started) NewThread<OrvelDB::TTestThread>(this);
  } catch (...) {
    failure = std::current_exception();
  }
  for (std::int32_t i = 0; i < started; ++i) Semaphore.Wait();
  if (!failure) failure = workerError_;
  if (failure) std::rethrow_exception(failure);
}

namespace {

// One descriptor per worker count; the iteration count keeps the total work equal.
template <class TBench, std::int32_t Threads, std::int32_t Iterations>
class TOrvelClassOf final : public TBenchmarkClassOf<TBench, TOrvelBenchmarkClass> {
 public:
  std::int32_t GetThreadCount() const override { return Threads; }
  std::int32_t GetIterationCount() const override { return Iterations; }
};

}  // namespace

const TOrvelBenchmarkClass& TOrvelBenchmark1Thread::Class() {
  static const TOrvelClassOf<TOrvelBenchmark1Thread, 1, 1000000> descriptor;
  return descriptor;
}

const TOrvelBenchmarkClass& TOrvelBenchmark2Threads::Class() {
  static const TOrvelClassOf<TOrvelBenchmark2Threads, 2, 500000> descriptor;
  return descriptor;
}

const TOrvelBenchmarkClass& TOrvelBenchmark4Threads::Class() {
  static const TOrvelClassOf<TOrvelBenchmark4Threads, 4, 250000> descriptor;
  return descriptor;
}

const TOrvelBenchmarkClass& TOrvelBenchmark8Threads::Class() {
  static const TOrvelClassOf<TOrvelBenchmark8Threads, 8, 125000> descriptor;
  return descriptor;
}
