// The benchmark base class, the class descriptors through which benchmarks answer
// their class-level questions without an instance, the categories, the registry and
// the global weights.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "framework/DynamicArray.h"
#include "framework/LiveBytesEntryPoints.h"
#include "platform/Object.h"

enum TBenchmarkCategory : int {
  bmSingleThreadRealloc = 0,
  bmMultiThreadRealloc = 1,
  bmSingleThreadAllocAndFree = 2,
  bmMultiThreadAllocAndFree = 3,
  bmSingleThreadReplay = 4,
  bmMultiThreadReplay = 5,
  bmMemoryAccessSpeed = 6,
  bmMultiThreadCrossThreadFree = 7,
  bmThreadScaling = 8,
  bmLongRuns = 9,
};
constexpr int CategoryCount = 10;

extern const char* const CategoryNames[CategoryCount];
extern const double CategoryWeights[CategoryCount];
// A category whose members are all outside the default set: they are weighed among
// themselves, so that a run of them counts in the scores without changing the weights
// of the default benchmarks. In the other categories only default members form the sum.
extern const bool CategoryWithoutDefaults[CategoryCount];

class TBenchmarkClass;

// A benchmark that runs one work at one of several thread counts: the work's name, the
// thread count, and how many memory-manager calls the work makes in all, so that runs
// at different counts compare as calls per second.
struct TScalingPoint {
  std::string Work;
  int Threads = 0;
  std::int64_t Operations = 0;
};

// The live bytes that a benchmark counts itself, from the sizes it asked for: what it
// still held at the end of its span and, where it holds all of its live data itself,
// the highest total of the span.
struct TOwnLiveBytes {
  std::int64_t AtEndBytes = 0;
  std::optional<std::int64_t> PeakBytes;
};

// Address-space usage sampled once at start-up, in KB: every benchmark's default baseline.
extern std::int32_t StartupUsageKB;
// Resident set at the same moment, the baseline of the peak resident figure.
extern std::int32_t StartupResidentKB;

// A process's address space (KB) above a benchmark's baseline, as its figures give it.
std::int32_t AddressSpaceAboveBaseline(std::uint64_t addressSpaceKB, std::int32_t baselineKB);
// A process's resident set (KB) above the start-up one; what the benchmark's baseline
// adds to the start-up usage (a replay's log and slot table) is left out of it too.
std::int32_t ResidentAboveBaseline(std::uint64_t residentKB, std::int32_t baselineKB);

class TQuillbarDEVazezmark : public TObject {
 public:
  // Create: sets CanRun; the instance remembers the class it was made from.
  explicit TQuillbarDEVazezmark(const TBenchmarkClass& benchmarkClass);

  // Instance operations, in slot order after the destructor.
  virtual std::int32_t GetUsageBaseline();
  // Resets the generator's seed and the peak; every override begins with it.
  virtual void RunBenchmark();
  // The live bytes of a run where the benchmark knows them without being counted (a
  // replay: from its log); nothing for the others.
  virtual std::optional<TLiveBytes> KnownLiveBytes() const { return std::nullopt; }

  // Class-level answers of the instance's own class.
  const TBenchmarkClass& ClassType() const { return class_; }
  std::string GetBenchmarkName() const;
  std::string GetBenchmarkDescription() const;
  double GetSpeedWeight() const;
  double GetRelativeWeight() const;
  bool IsDefaultBenchmark() const;
  TBenchmarkCategory GetCategory() const;

  // The long runs count what they keep live; the other benchmarks count nothing.
  virtual std::optional<TOwnLiveBytes> OwnLiveBytes() const { return std::nullopt; }

  void ResetPeakUsage();
  // Samples the address space and raises the peak atomically; safe from any thread.
  void UpdatePeakUsage();

  bool CanRun = true;
  // Why CanRun is false, shown on the progress line after ": Skipped"; may stay empty.
  std::string SkipReason;
  std::int32_t PeakUsageKB() const { return peakUsageKB_.load(std::memory_order_relaxed); }
  // Peak resident set above the start-up resident set, sampled with the peak; what the
  // benchmark's own baseline adds to the start-up usage is left out of it too.
  std::int32_t PeakResidentKB() const { return peakResidentKB_.load(std::memory_order_relaxed); }

 private:
  const TBenchmarkClass& class_;
  std::atomic<std::int32_t> peakUsageKB_{0};
  std::atomic<std::int32_t> peakResidentKB_{0};
};

// One descriptor object per benchmark class, alive for the whole program. Families
// derive their own descriptor classes to append class-level operations.
class TBenchmarkClass {
 public:
  virtual ~TBenchmarkClass() = default;
  // The virtual constructor: a new instance of exactly this class.
  virtual TQuillbarDEVazezmark* Create() const = 0;
  virtual std::string GetBenchmarkName() const { return "(Unnamed)"; }
  virtual std::string GetBenchmarkDescription() const { return ""; }
  virtual double GetSpeedWeight() const { return 0.5; }
  virtual double GetRelativeWeight() const { return 1.0; }
  virtual bool IsDefaultBenchmark() const { return true; }
  virtual TBenchmarkCategory GetCategory() const { return bmMemoryAccessSpeed; }
  // Only the benchmarks of the thread-scaling family have one.
  virtual std::optional<TScalingPoint> GetScalingPoint() const { return std::nullopt; }
};

// Supplies Create for a descriptor of instance class TBench; TBase is the family's
// descriptor base (TBenchmarkClass or one that appends operations).
template <class TBench, class TBase = TBenchmarkClass>
class TBenchmarkClassOf : public TBase {
 public:
  TQuillbarDEVazezmark* Create() const override { return new TBench(*this); }
};

// Declares a benchmark that is its work alone: the class TBench, made from its
// descriptor, with RunBenchmark and Class() (usually DescribedBenchmarkClass) defined
// in its own file.
#define QUILLBAR_BENCHMARK(TBench)                    \
  class TBench : public TQuillbarDEVazezmark {        \
   public:                                            \
    using TQuillbarDEVazezmark::TQuillbarDEVazezmark; \
    void RunBenchmark() override;                     \
    static const TBenchmarkClass& Class();            \
  }

// A benchmark's class-level answers as one row; a field left out takes the default
// below (TBenchmarkClass's own answer), whatever the TBase of its descriptor answers.
struct TBenchmarkAnswers {
  std::string Name;
  TBenchmarkCategory Category = bmMemoryAccessSpeed;
  double SpeedWeight = 0.5;
  double RelativeWeight = 1.0;
  bool Default = true;
  std::string Description;
};

// A descriptor that answers from its row; TBase as for TBenchmarkClassOf.
template <class TBench, class TBase = TBenchmarkClass>
class TDescribedBenchmarkClass : public TBenchmarkClassOf<TBench, TBase> {
 public:
  explicit TDescribedBenchmarkClass(TBenchmarkAnswers answers) : answers_(std::move(answers)) {}
  std::string GetBenchmarkName() const override { return answers_.Name; }
  std::string GetBenchmarkDescription() const override { return answers_.Description; }
  double GetSpeedWeight() const override { return answers_.SpeedWeight; }
  double GetRelativeWeight() const override { return answers_.RelativeWeight; }
  bool IsDefaultBenchmark() const override { return answers_.Default; }
  TBenchmarkCategory GetCategory() const override { return answers_.Category; }

 private:
  const TBenchmarkAnswers answers_;
};

// The one descriptor of TBench, made from its answers at the first call.
template <class TBench, class TBase = TBenchmarkClass>
const TBenchmarkClass& DescribedBenchmarkClass(const TBenchmarkAnswers& answers) {
  static const TDescribedBenchmarkClass<TBench, TBase> descriptor(answers);
  return descriptor;
}

// Defines TBench::Class() from the fields of its answers, in their order, e.g.
//   QUILLBAR_BENCHMARK_ANSWERS(TBench, .Name = "...", .Category = bm..., .SpeedWeight = 0.2, .Description = "...");
#define QUILLBAR_BENCHMARK_ANSWERS(TBench, ...) \
  const TBenchmarkClass& TBench::Class() { return DescribedBenchmarkClass<TBench>({__VA_ARGS__}); }

// The registry in its fixed order, and one global weight per entry.
extern TDynArray<const TBenchmarkClass*> BenchmarkRegistry;
extern TDynArray<double> GlobalWeights;

// Appends one class to the registry (start-up only).
void RegisterBenchmark(const TBenchmarkClass& benchmarkClass);
// Computes GlobalWeights from the category weights and the default members.
void ComputeGlobalWeights();
// Index of the class with this display name, or -1.
NativeInt FindBenchmarkByName(const std::string& name);
// Benchmarks outside the registry, made on demand from their name (a replay of a
// user's own program's log): the finder gives the class or null.
using TUnregisteredBenchmarkFinder = const TBenchmarkClass* (*)(const std::string& name);
void SetUnregisteredBenchmarkFinder(TUnregisteredBenchmarkFinder finder);
// How the names of those replays begin: "Usage Replay: NAME".
constexpr const char* ProgramReplayPrefix = "Usage Replay: ";
// The registered class of this name, else the finder's, else null.
const TBenchmarkClass* FindBenchmarkClass(const std::string& name);

// A global weight as the benchmark list shows it: the value × 100 with the format
// "0.## %" (up to two decimals, no trailing zeros).
std::string FormatGlobalWeight(double weight, char decimalSeparator = '.');
