// The registry's content and order, the class-level answers and the global weights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "platform/AddressSpace.h"
#include "tests/support/CommaDecimalLocale.h"

namespace {

// One row per registered benchmark, compared by position with BenchmarkRegistry and GlobalWeights,
// so a benchmark registered at another place needs its row moved here as well.
struct TExpected {
  const char* Name;
  // The enumerator's value as a plain number. It also indexes the perCategory table further down:
  // a row with 7 belongs to the entry 0.28 / 6.
  int Category;
  double SpeedWeight;
  // Scales the benchmark's share within its category. Category 1 has three members at 1.0 and four
  // at 0.5, which add up to 5, so a member at 0.5 gets 0.11 / 5 * 0.5 = 0.011.
  double RelativeWeight;
  bool Default;
  // The global weight as FormatGlobalWeight prints it, with trailing zeros dropped: 0.08 / 7 gives
  // "1.14 %", while 0.11 / 5 = 0.022 gives "2.2 %" and not "2.20 %".
  const char* Shown;
};

// The registry as the benchmark list shows it.
const TExpected Registry[] = {
    {"Fragmentation Test", 0, 0.2, 1.0, true, "1.14 %"},
    {"ReallocMem benchmark", 0, 0.5, 1.0, true, "1.14 %"},
    {"Block downsize", 0, 0.2, 1.0, true, "1.14 %"},
    {"Small upsize benchmark", 0, 0.2, 1.0, true, "1.14 %"},
    {"Small downsize benchmark", 0, 0.2, 1.0, true, "1.14 %"},
    {"Block size spread benchmark", 2, 0.5, 1.0, true, "1.11 %"},
    {"Raw Performance 1 thread", 2, 0.5, 1.0, true, "1.11 %"},
    {"Address space creep benchmark", 2, 0.5, 1.0, true, "1.11 %"},
    {"Large block spread benchmark", 2, 0.5, 1.0, true, "1.11 %"},
    {"Array Upsize 1 thread", 0, 0.5, 1.0, true, "1.14 %"},
    {"Address space creep (larger blocks)", 2, 0.5, 1.0, true, "1.11 %"},
    {"Single-threaded reallocate and use", 0, 0.6, 1.0, true, "1.14 %"},
    {"Single-threaded allocate, use and free", 2, 0.6, 1.0, true, "1.11 %"},
    {"Replay: Reservations System", 4, 0.5, 1.0, true, "6.67 %"},
    {"Replay: XML Parser", 4, 0.5, 1.0, true, "6.67 %"},
    {"Replay: Document Classification", 4, 0.5, 1.0, true, "6.67 %"},
    {"Single Variables Access 6 arrays at a time", 6, 0.9, 1.0, true, "0.62 %"},
    {"Single Variables Access 3 arrays at a time", 6, 0.9, 1.0, true, "0.62 %"},
    {"Double Variables Access 3 arrays at a time", 6, 0.9, 1.0, true, "0.62 %"},
    {"Double Variables Access 6 arrays at a time", 6, 0.9, 1.0, true, "0.62 %"},
    {"Double Variables Access 18 arrays at a time", 6, 0.9, 1.0, true, "0.62 %"},
    {"Move Benchmark1 2 arrays at a time", 6, 0.9, 1.0, true, "0.62 %"},
    {"Move Benchmark2 4 arrays at a time", 6, 0.9, 1.0, true, "0.62 %"},
    {"FillCharMultiThread", 6, 0.5, 1.0, true, "0.62 %"},
    {"SortIntegerArrayBenchmark", 6, 0.75, 1.0, true, "0.62 %"},
    {"SortExtendedArrayBenchmark", 6, 0.75, 1.0, true, "0.62 %"},
    {"MemFree1", 2, 0.0, 1.0, true, "1.11 %"},
    {"MemFree2", 2, 0.0, 1.0, true, "1.11 %"},
    {"Linked-list container benchmark", 6, 0.8, 1.0, true, "0.62 %"},
    {"Multi-threaded allocate, use and free", 3, 0.6, 1.0, true, "4.67 %"},
    {"Multi-threaded reallocate and use", 1, 0.6, 1.0, true, "2.2 %"},
    {"QuickSortIntegerArrayBenchmark", 6, 0.75, 1.0, true, "0.62 %"},
    {"QuickSortExtendedArrayBenchmark", 6, 0.75, 1.0, true, "0.62 %"},
    {"OrvelDB with 1 thread(s)", 1, 0.5, 0.5, true, "1.1 %"},
    {"OrvelDB with 2 thread(s)", 1, 0.5, 0.5, true, "1.1 %"},
    {"OrvelDB with 4 thread(s)", 1, 0.5, 0.5, true, "1.1 %"},
    {"OrvelDB with 8 thread(s)", 1, 0.5, 0.5, true, "1.1 %"},
    {"Transient threaded objects", 3, 0.5, 1.0, true, "4.67 %"},
    {"Raw Performance 8 threads", 3, 0.5, 1.0, true, "4.67 %"},
    {"ManyShortLivedThreads", 1, 0.8, 1.0, true, "2.2 %"},
    {"StringThreadTest", 1, 0.8, 1.0, true, "2.2 %"},
    {"Replay: Corvane - 16 threads", 5, 0.5, 1.0, true, "7.25 %"},
    {"Replay: Tessel COM+ Server - 4 threads", 5, 0.5, 1.0, true, "7.25 %"},
    {"Replay: Webbroker - 8 thread(s)", 5, 0.5, 1.0, true, "7.25 %"},
    {"Replay: Twinview 3 - 4 threads", 5, 0.4, 1.0, true, "7.25 %"},
    {"Single-threaded AllocMem", 2, 0.5, 1.0, true, "1.11 %"},
    {"Usage Replay Benchmark", 4, 0.5, 1.0, false, "6.67 %"},
    {"Producer/consumer cross-thread free", 7, 0.6, 1.0, false, "4.67 %"},
    {"Rotating ownership 8 threads", 7, 0.6, 1.0, false, "4.67 %"},
    {"Remote free of large blocks", 7, 0.5, 1.0, false, "4.67 %"},
    {"Batch hand-off, any to any", 7, 0.6, 1.0, false, "4.67 %"},
    {"Batch hand-off, any to any, mixed sizes", 7, 0.6, 1.0, false, "4.67 %"},
    {"Server pool", 7, 0.6, 1.0, false, "4.67 %"},
    {"Scaling: Batch hand-off, 1 thread", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Batch hand-off, 2 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Batch hand-off, 4 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Batch hand-off, 8 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Batch hand-off, 16 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Batch hand-off, 32 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Rotating ownership, 1 thread", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Rotating ownership, 2 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Rotating ownership, 4 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Rotating ownership, 8 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Rotating ownership, 16 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Rotating ownership, 32 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Allocate, use and free, 1 thread", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Allocate, use and free, 2 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Allocate, use and free, 4 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Allocate, use and free, 8 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Allocate, use and free, 16 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Scaling: Allocate, use and free, 32 threads", 8, 0.6, 1.0, false, "0.78 %"},
    {"Long run: churn over time", 9, 0.5, 1.0, false, "3.33 %"},
    {"Long run: churn over time, 8 threads", 9, 0.5, 1.0, false, "3.33 %"},
    {"Large heap", 9, 0.3, 1.0, false, "3.33 %"},
};

// The global weights of the 46 default benchmarks before the cross-thread category,
// in registry order: the category weight over the category's default count.
constexpr double PreviousDefaultWeights[46] = {
    0.08 / 7,  0.08 / 7,  0.08 / 7,  0.08 / 7,  0.08 / 7,  0.10 / 9,  0.10 / 9,  0.10 / 9,  0.10 / 9,
    0.08 / 7,  0.10 / 9,  0.08 / 7,  0.10 / 9,  0.20 / 3,  0.20 / 3,  0.20 / 3,  0.08 / 13, 0.08 / 13,
    0.08 / 13, 0.08 / 13, 0.08 / 13, 0.08 / 13, 0.08 / 13, 0.08 / 13, 0.08 / 13, 0.08 / 13, 0.10 / 9,
    0.10 / 9,  0.08 / 13, 0.14 / 3,  0.11 / 5,  0.08 / 13, 0.08 / 13, 0.11 / 10, 0.11 / 10, 0.11 / 10,
    0.11 / 10, 0.14 / 3,  0.14 / 3,  0.11 / 5,  0.11 / 5,  0.29 / 4,  0.29 / 4,  0.29 / 4,  0.29 / 4,
    0.10 / 9,
};

}  // namespace

// Taken from the table, so a new row raises the expected length by itself. The cast gives it the
// signed type that Length() is compared with and the loops count in.
constexpr NativeInt RegistrySize = static_cast<NativeInt>(std::size(Registry));

TEST(BenchmarkRegistry, HoldsEveryClassInOrderWithItsAnswers) {
  // Both lengths are asserted rather than expected, because the loop indexes both arrays up to
  // RegistrySize and would read past the end of a shorter one.
  ASSERT_EQ(BenchmarkRegistry.Length(), RegistrySize);
  ASSERT_EQ(GlobalWeights.Length(), RegistrySize);
  for (NativeInt i = 0; i < RegistrySize; ++i) {
    const TBenchmarkClass& c = *BenchmarkRegistry[i];
    const TExpected& e = Registry[i];
    // Puts the row's name into each failure message of this pass; the checks below would otherwise
    // not tell which benchmark failed.
    SCOPED_TRACE(e.Name);
    EXPECT_EQ(c.GetBenchmarkName(), e.Name);
    EXPECT_EQ(c.GetCategory(), e.Category);
    EXPECT_DOUBLE_EQ(c.GetSpeedWeight(), e.SpeedWeight);
    EXPECT_DOUBLE_EQ(c.GetRelativeWeight(), e.RelativeWeight);
    EXPECT_EQ(c.IsDefaultBenchmark(), e.Default);
    // Checks the computed weight through its text, so a deviation below the second decimal passes
    // here. The tests on exact weights further down catch those.
    EXPECT_EQ(FormatGlobalWeight(GlobalWeights[i]), e.Shown);
    EXPECT_FALSE(c.GetBenchmarkDescription().empty());
  }
}

// The categories with default members weigh 0.08 + 0.11 + 0.10 + 0.14 + 0.20 + 0.29 + 0.08 = 1,
// and each category's default members share its weight in full, so the sum over the defaults must
// come to one.
TEST(BenchmarkRegistry, DefaultWeightsSumToOneAndGenericReplayCarriesExtra) {
  double sum = 0;
  for (NativeInt i = 0; i < GlobalWeights.Length(); ++i)
    if (BenchmarkRegistry[i]->IsDefaultBenchmark()) sum += GlobalWeights[i];
  // The tolerance absorbs the rounding of adding 46 quotients that have no exact binary form.
  EXPECT_NEAR(sum, 1.0, 1e-12);
  const NativeInt generic = FindBenchmarkByName("Usage Replay Benchmark");
  // The result is used as an index next, so a negative one has to end the test here.
  ASSERT_GE(generic, 0);
  // This benchmark is no default, yet it is weighed against the three defaults of its category. It
  // gets 0.20 / 3 like each of them, on top of the sum of one.
  EXPECT_NEAR(GlobalWeights[generic], 0.20 / 3, 1e-15);
}

TEST(BenchmarkRegistry, ExactWeightsPerCategory) {
  // Each entry is the category's weight over the sum of its default members' relative weights,
  // indexed by category value. The last three categories have no default member, so there the
  // divisor covers all members: 6, 18 and 3.
  const double perCategory[CategoryCount] = {0.08 / 7, 0.11 / 5, 0.10 / 9, 0.14 / 3,
                                             0.20 / 3, 0.29 / 4, 0.08 / 13, 0.28 / 6, 0.14 / 18, 0.10 / 3};
  for (NativeInt i = 0; i < RegistrySize; ++i) {
    const TBenchmarkClass& c = *BenchmarkRegistry[i];
    // The entry is the share of a member with relative weight 1. For an OrvelDB row the product is
    // 0.11 / 5 * 0.5 = 0.011.
    EXPECT_NEAR(GlobalWeights[i], perCategory[c.GetCategory()] * c.GetRelativeWeight() / 1.0, 1e-15)
        << c.GetBenchmarkName();
  }
}

TEST(BenchmarkRegistry, TheDefaultWeightsAreThoseFromBeforeTheCrossThreadCategory) {
  std::vector<double> defaults;
  // Walking the registry from the front keeps its order, which the comparison by position below
  // depends on.
  for (NativeInt i = 0; i < GlobalWeights.Length(); ++i)
    if (BenchmarkRegistry[i]->IsDefaultBenchmark()) defaults.push_back(GlobalWeights[i]);
  // The loop below indexes PreviousDefaultWeights by this size, so a 47th default has to stop the
  // test before it reads past the array.
  ASSERT_EQ(defaults.size(), 46u);
  // Bit for bit: the same divisions as before, no rounding of their own.
  for (std::size_t i = 0; i < defaults.size(); ++i) EXPECT_EQ(defaults[i], PreviousDefaultWeights[i]) << i;
}

// Adding this category must leave the default total at one, so its 0.28 comes on top. That holds
// only as long as none of its members is a default.
TEST(BenchmarkRegistry, TheCrossThreadCategoryHasNoDefaultMemberAndWeighsAbove) {
  EXPECT_STREQ(CategoryNames[bmMultiThreadCrossThreadFree], "Multi-threaded cross-thread free");
  EXPECT_EQ(CategoryWeights[bmMultiThreadCrossThreadFree], 0.28);
  double defaults = 0, crossThread = 0;
  for (NativeInt i = 0; i < GlobalWeights.Length(); ++i) {
    const TBenchmarkClass& c = *BenchmarkRegistry[i];
    if (c.GetCategory() == bmMultiThreadCrossThreadFree) {
      EXPECT_FALSE(c.IsDefaultBenchmark()) << c.GetBenchmarkName();
      // Summed even if the check above fails, so the total below still covers the whole category.
      crossThread += GlobalWeights[i];
    } else if (c.IsDefaultBenchmark()) {
      // Optional benchmarks of the other categories, such as the scaling and long runs, fall into
      // neither sum.
      defaults += GlobalWeights[i];
    }
  }
  EXPECT_NEAR(defaults, 1.0, 1e-12);
  // Six members at 0.28 / 6 add up to the category's whole weight again, so nothing of it is lost
  // in the split.
  EXPECT_NEAR(crossThread, 0.28, 1e-15);
}

namespace {

// Descriptors for a registry of their own, to check the weight rule in isolation.
class TPlainClass : public TBenchmarkClass {
 public:
  // Takes the three answers that the expected weights below are worked out from: the category,
  // whether the benchmark is a default, and its relative weight.
  TPlainClass(TBenchmarkCategory category, bool isDefault, double relative)
      : category_(category), default_(isDefault), relative_(relative) {}
  TQuillbarDEVazezmark* Create() const override { return new TQuillbarDEVazezmark(*this); }
  TBenchmarkCategory GetCategory() const override { return category_; }
  bool IsDefaultBenchmark() const override { return default_; }
  double GetRelativeWeight() const override { return relative_; }

 private:
  TBenchmarkCategory category_;
  bool default_;
  double relative_;
};

// Swaps in a registry for one test and restores the real one afterwards.
struct TScopedRegistry {
  TDynArray<const TBenchmarkClass*> savedRegistry;
  TDynArray<double> savedWeights;
  // Saves both arrays before clearing them. They are swapped together because they are parallel:
  // the weight at an index belongs to the benchmark at the same index.
  TScopedRegistry() {
    savedRegistry.ShareFrom(BenchmarkRegistry);
    savedWeights.ShareFrom(GlobalWeights);
    BenchmarkRegistry.Clear();
    GlobalWeights.Clear();
  }
  // Running in the destructor, the restore also happens when a failed ASSERT returns from the test
  // early. Otherwise later tests in this process would meet the test's own small registry.
  ~TScopedRegistry() {
    BenchmarkRegistry.ShareFrom(savedRegistry);
    GlobalWeights.ShareFrom(savedWeights);
  }
};

}  // namespace

TEST(GlobalWeights, CategoryWithoutDefaultMemberGivesZero) {
  // Has to come before the registrations, so that they go into the emptied registry and the
  // indexes below start at 0.
  TScopedRegistry scope;
  // The sole member of its category and not a default, so there is no default weight to divide by.
  // The expected result is 0, unlike for the cross-thread category in the next test.
  TPlainClass onlyOptional(bmMultiThreadReplay, false, 1.0);
  // A default whose relative weight makes the category's sum 0. The expected 0.0 rules out a
  // division by that sum, since 0 / 0 would give NaN, which equals nothing.
  TPlainClass zeroWeight(bmSingleThreadReplay, true, 0.0);
  TPlainClass normal(bmSingleThreadRealloc, true, 2.0);
  TPlainClass normal2(bmSingleThreadRealloc, true, 2.0);
  for (const TBenchmarkClass* c : {static_cast<const TBenchmarkClass*>(&onlyOptional),
                                   static_cast<const TBenchmarkClass*>(&zeroWeight),
                                   static_cast<const TBenchmarkClass*>(&normal),
                                   static_cast<const TBenchmarkClass*>(&normal2)})
    RegisterBenchmark(*c);
  // Comes after the last registration, because a member's share depends on the sum over its whole
  // category.
  ComputeGlobalWeights();
  ASSERT_EQ(GlobalWeights.Length(), 4);
  EXPECT_EQ(GlobalWeights[0], 0.0);
  EXPECT_EQ(GlobalWeights[1], 0.0);
  // The two members weigh 2 + 2 = 4, so each gets 0.08 * 2 / 4 = 0.04.
  EXPECT_DOUBLE_EQ(GlobalWeights[2], 0.04);
  EXPECT_DOUBLE_EQ(GlobalWeights[3], 0.04);
}

// With no default among them, the members of this category share its weight by the sum of all
// their relative weights, here 1 + 3 + 0 = 4.
TEST(GlobalWeights, ACategoryOutsideTheDefaultSetWeighsAllItsMembers) {
  TScopedRegistry scope;
  TPlainClass optionalA(bmMultiThreadCrossThreadFree, false, 1.0);
  TPlainClass optionalB(bmMultiThreadCrossThreadFree, false, 3.0);
  // Adds nothing to the sum of 4 and gets exactly 0, without disturbing the shares of the other
  // two.
  TPlainClass weightless(bmMultiThreadCrossThreadFree, false, 0.0);
  TPlainClass normal(bmSingleThreadRealloc, true, 2.0);
  for (const TBenchmarkClass* c : {static_cast<const TBenchmarkClass*>(&optionalA),
                                   static_cast<const TBenchmarkClass*>(&optionalB),
                                   static_cast<const TBenchmarkClass*>(&weightless),
                                   static_cast<const TBenchmarkClass*>(&normal)})
    RegisterBenchmark(*c);
  ComputeGlobalWeights();
  ASSERT_EQ(GlobalWeights.Length(), 4);
  EXPECT_DOUBLE_EQ(GlobalWeights[0], CategoryWeights[bmMultiThreadCrossThreadFree] / 4);
  // Three quarters of the category: 0.28 * 3 / 4 = 0.21, next to 0.07 for the first member.
  EXPECT_DOUBLE_EQ(GlobalWeights[1], CategoryWeights[bmMultiThreadCrossThreadFree] * 3 / 4);
  EXPECT_EQ(GlobalWeights[2], 0.0);
  // Alone in its category, a member gets the full 0.08 whatever its relative weight: 0.08 * 2 / 2.
  EXPECT_DOUBLE_EQ(GlobalWeights[3], 0.08);
}

TEST(GlobalWeights, ShownWithUpToTwoDecimals) {
  struct Case { double weight; const char* shown; };
  // The cases cover two decimals, one decimal, and whole numbers where the separator goes too:
  // 0.01 is "1 %", not "1. %" or "1.00 %".
  for (Case c : {Case{0.08 / 7, "1.14 %"}, Case{0.022, "2.2 %"}, Case{0.01, "1 %"}, Case{0, "0 %"},
                 Case{0.29 / 4, "7.25 %"}})
    EXPECT_EQ(FormatGlobalWeight(c.weight), c.shown);
  // The separator is a parameter; the calls above leave it out and get a point.
  EXPECT_EQ(FormatGlobalWeight(0.08 / 7, ','), "1,14 %");
}

// The window runs under the user's C locale: a comma there must not cut the number.
TEST(GlobalWeights, ShownTheSameUnderACommaDecimalLocale) {
  const TCommaDecimalLocale locale;
  // Without the locale in force the checks below would pass without testing anything, so the test
  // stops here.
  ASSERT_TRUE(locale.InForce()) << locale.Error();
  char printed[16];
  // Proves that the C library itself now prints a comma, whatever the locale object reports.
  std::snprintf(printed, sizeof printed, "%.2f", 8.0);
  ASSERT_STREQ(printed, "8,00") << "the locale's decimal separator is a comma";
  struct Case { double weight; char separator; const char* shown; };
  // 8.00 and 50.00 must lose their zeros after the separator but keep the 0 of 50. The last case
  // asks for a comma explicitly, so the result follows the argument and not the locale.
  for (Case c : {Case{0.08, '.', "8 %"}, Case{0.5, '.', "50 %"}, Case{0.08 / 7, '.', "1.14 %"},
                 Case{0.022, ',', "2,2 %"}})
    EXPECT_EQ(FormatGlobalWeight(c.weight, c.separator), c.shown);
}

TEST(BenchmarkBase, DefaultsOfTheBaseClass) {
  // Overrides Create alone, so the answers checked below come from the base class.
  class TBaseAnswers : public TBenchmarkClass {
   public:
    TQuillbarDEVazezmark* Create() const override { return new TQuillbarDEVazezmark(*this); }
  } base;
  EXPECT_EQ(base.GetBenchmarkName(), "(Unnamed)");
  EXPECT_EQ(base.GetBenchmarkDescription(), "");
  EXPECT_EQ(base.GetSpeedWeight(), 0.5);
  EXPECT_EQ(base.GetRelativeWeight(), 1.0);
  EXPECT_TRUE(base.IsDefaultBenchmark());
  EXPECT_EQ(base.GetCategory(), bmMemoryAccessSpeed);
  std::unique_ptr<TQuillbarDEVazezmark> instance(base.Create());
  EXPECT_TRUE(instance->CanRun);
  EXPECT_EQ(instance->PeakUsageKB(), 0);
  // Without an override, usage is measured from the process's startup usage.
  EXPECT_EQ(instance->GetUsageBaseline(), StartupUsageKB);
  // Compares addresses: an instance refers to the very class object that made it. That object
  // therefore has to outlive the instance, which the order of declaration ensures here.
  EXPECT_EQ(&instance->ClassType(), &base);
}

namespace {

class TBaselineBench : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  std::int32_t Baseline = 0;
  // Lets a test move the baseline between two updates and so decide the sign of usage minus
  // baseline.
  std::int32_t GetUsageBaseline() override { return Baseline; }
};

class TBaselineClass : public TBenchmarkClassOf<TBaselineBench> {};

}  // namespace

TEST(PeakUsage, BelowBaselineLeavesZeroAndAboveRaisesIt) {
  TBaselineClass cls;
  // The cast relies on TBenchmarkClassOf creating the type named in its argument. It is needed to
  // reach Baseline, which the base class lacks.
  std::unique_ptr<TBaselineBench> bench(static_cast<TBaselineBench*>(cls.Create()));
  // Puts the baseline 1,000,000 KB above the current usage, far enough that usage moving before
  // the update cannot turn the difference positive.
  bench->Baseline = static_cast<std::int32_t>(GetAddressSpaceUsageKB()) + 1000000;
  bench->UpdatePeakUsage();
  EXPECT_EQ(bench->PeakUsageKB(), 0);
  // With a baseline of 0 the whole address space usage counts, so the next update has to raise the
  // peak.
  bench->Baseline = 0;
  bench->UpdatePeakUsage();
  EXPECT_GT(bench->PeakUsageKB(), 0);
  bench->ResetPeakUsage();
  EXPECT_EQ(bench->PeakUsageKB(), 0);
}

namespace {

// Each thread sees its own baseline, so each raises the peak to a different value.
thread_local std::int32_t ThreadOffsetKB = 0;

class TOffsetBench : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  // Subtracting a negative baseline adds the offset: with an offset of 300000 the thread reports
  // its usage plus 300000 KB.
  std::int32_t GetUsageBaseline() override { return -ThreadOffsetKB; }
};

class TOffsetClass : public TBenchmarkClassOf<TOffsetBench> {};

}  // namespace

TEST(PeakUsage, ConcurrentUpdatesKeepTheMaximum) {
  TOffsetClass cls;
  std::unique_ptr<TQuillbarDEVazezmark> bench(cls.Create());
  constexpr int Threads = 16;
  // Sets the threads' values 100000 KB apart, so the last thread's offset of 1500000 decides the
  // maximum unless usage itself moves by more than a step.
  constexpr std::int32_t Step = 100000;
  // Usage moves while threads start and end: track the range every thread sees.
  std::atomic<std::uint32_t> lowest{UINT32_MAX}, highest{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      // Set inside the thread because the variable is thread-local; an assignment by the main
      // thread would change only its own copy.
      ThreadOffsetKB = t * Step;
      for (int i = 0; i < 5000; ++i) {
        // The update does not reveal which usage it read, so a reading before and one after it
        // feed the range that the result is checked against.
        const std::uint32_t seen = GetAddressSpaceUsageKB();
        bench->UpdatePeakUsage();
        const std::uint32_t seenAfter = GetAddressSpaceUsageKB();
        std::uint32_t v = lowest.load();
        // A failed exchange reloads v with the current value, so the loop ends once this thread
        // has stored its minimum or another thread has stored one at least as low.
        while (std::min(seen, seenAfter) < v && !lowest.compare_exchange_weak(v, std::min(seen, seenAfter))) {
        }
        v = highest.load();
        while (std::max(seen, seenAfter) > v && !highest.compare_exchange_weak(v, std::max(seen, seenAfter))) {
        }
      }
    });
  for (auto& t : threads) t.join();
  // The highest offset wins, whatever the interleaving.
  const std::int32_t usage = bench->PeakUsageKB() - (Threads - 1) * Step;
  EXPECT_GE(usage, static_cast<std::int32_t>(lowest.load()));
  EXPECT_LE(usage, static_cast<std::int32_t>(highest.load()));
}

#include "benchmarks/allocation/OrvelDBBenchmarkUnit.h"

TEST(BenchmarkRegistry, AppendedClassOperationsNeedNoInstance) {
  const std::int32_t threads[] = {1, 2, 4, 8};
  // Thread count times iterations is 1000000 in each pair, for example 8 * 125000, so the total
  // work stays the same.
  const std::int32_t iterations[] = {1000000, 500000, 250000, 125000};
  for (int i = 0; i < 4; ++i) {
    // The four OrvelDB rows stand at indexes 33 to 36, so an insertion before them has to change
    // the 33. A different class at that place makes the cast return null, and the assertion stops
    // before it is used.
    const auto* c = dynamic_cast<const TOrvelBenchmarkClass*>(BenchmarkRegistry[33 + i]);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetThreadCount(), threads[i]);
    EXPECT_EQ(c->GetIterationCount(), iterations[i]);
  }
}
