// The four sort benchmarks and the two MemFree benchmarks: class-level answers, the
// passes of the sorts, the memory-manager traffic of whole runs with what the blocks
// hold when they are resized or freed, and the usage samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "benchmarks/access/MemFreeBenchmark1Unit.h"
#include "benchmarks/access/MemFreeBenchmark2Unit.h"
#include "benchmarks/access/SortExtendedArrayBenchmark1Unit.h"
#include "benchmarks/access/SortExtendedArrayBenchmark2Unit.h"
#include "benchmarks/access/SortIntArrayBenchmark1Unit.h"
#include "benchmarks/access/SortIntArrayBenchmark2Unit.h"
#include "framework/DynamicArray.h"
#include "framework/Random.h"
#include "platform/Thread.h"
#include "tests/access_sort/SortTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace SortTest;

namespace {

// The thread start record: two pointers.
constexpr NativeUInt StartRecordSize = 2 * sizeof(void*);

void ExpectCall(const TMMCall& call, TMMCallKind kind, NativeUInt size, const char* what) {
  EXPECT_EQ(call.Kind, kind) << what;
  // A free is identified by its address, not by a size. Callers pass 0 for it and compare In with
  // the matching Out themselves.
  if (kind != TMMCallKind::Free) {
    EXPECT_EQ(call.Size, size) << what;
  }
}

// The calls that start a single worker of size workerSize: its object, its start
// record, which the new thread frees before its body runs.
void ExpectWorkerStart(const std::vector<TMMCall>& calls, NativeUInt workerSize) {
  // A fatal assertion leaves only this helper, not the test that called it. The tests therefore
  // check the exact number of calls first.
  ASSERT_GE(calls.size(), 3u);
  ExpectCall(calls[0], TMMCallKind::Allocate, workerSize, "worker object");
  ExpectCall(calls[1], TMMCallKind::Allocate, StartRecordSize, "start record");
  ExpectCall(calls[2], TMMCallKind::Free, 0, "start record freed");
  EXPECT_EQ(calls[2].In, calls[1].Out);
}

// The worker object is the first allocation of a single-worker run and must outlive everything the
// body allocates, so its free closes the record.
void ExpectWorkerFreedLast(const std::vector<TMMCall>& calls) {
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().Kind, TMMCallKind::Free);
  EXPECT_EQ(calls.back().In, calls[0].Out);
}

// Reads a block of 16-byte elements that has no header in front. The caller derives n from the
// block's size, and the values come back in memory order.
std::vector<long double> ValuesOf(const void* block, NativeInt n) {
  std::vector<long double> values(static_cast<std::size_t>(n));
  const auto* elements = static_cast<const TPaddedExtended*>(block);
  for (NativeInt i = 0; i < n; ++i) values[i] = LoadExtended(elements[i]);
  return values;
}

// The padding of every element still holds the bytes the block was handed out with.
bool PaddingUntouched(const void* block, NativeInt n) {
  const auto* elements = static_cast<const TPaddedExtended*>(block);
  // Compares only the bytes beside the value, so a swap or a store that copies whole elements with
  // foreign padding is noticed. With n = 0 nothing is read and the answer is true.
  for (NativeInt i = 0; i < n; ++i)
    for (unsigned char b : elements[i].Padding)
      if (b != FreshMark) return false;
  return true;
}

std::vector<TPaddedExtended> Elements(std::initializer_list<long double> values) {
  std::vector<TPaddedExtended> elements(values.size());
  // The whole element is marked first and the value is stored over it afterwards. In the other
  // order the mark would wipe out the values.
  for (TPaddedExtended& e : elements) std::memset(&e, FreshMark, sizeof e);
  std::size_t i = 0;
  for (long double v : values) StoreExtended(elements[i++], v);
  return elements;
}

std::vector<long double> ValuesOf(const std::vector<TPaddedExtended>& elements) {
  return ValuesOf(elements.data(), static_cast<NativeInt>(elements.size()));
}

// The draws of one extended round from the shared generator: the count, then the values.
std::vector<long double> DrawExtendedRound() {
  // Random(9900) gives 0 to 9899, so the count runs from 100 to 9999. The count has to be drawn
  // before the values, or the replay goes out of step with the worker from the first round on.
  const NativeInt n = Random(10000 - 100) + 100;
  std::vector<long double> values(static_cast<std::size_t>(n));
  // The draws lie between 0 and 2147483646, whole numbers that an extended holds exactly, so the
  // tests can compare with == and need no tolerance.
  for (long double& v : values) v = Random(2147483647);
  return values;
}

std::set<int> ThreadsOf(const std::vector<TSample>& samples) {
  std::set<int> threads;
  for (const TSample& s : samples) threads.insert(s.ThreadId);
  return threads;
}

using THistogram = std::array<std::uint16_t, 100>;

}  // namespace

// ---- class-level answers ----

struct TClassRow {
  // A pointer to the accessor, called only when the test runs. The table is built during static
  // initialisation and so doesn't depend on the class objects existing by then.
  const TBenchmarkClass& (*Class)();
  const char* Name;
  const char* Description;
  double SpeedWeight;
  TBenchmarkCategory Category;
};

// Makes a failing case print its name; without it googletest would dump the bytes of the row.
void PrintTo(const TClassRow& row, std::ostream* os) { *os << row.Name; }

class SortClass : public testing::TestWithParam<TClassRow> {};

TEST_P(SortClass, AnswersAndRegistration) {
  const TClassRow& row = GetParam();
  ExpectClassAnswers({&row.Class(), row.Name, row.Description, row.SpeedWeight, 1.0, row.Category});
}

// Adjacent string literals are joined with nothing between them, so the spaces at the line breaks
// stand inside the quotes. Wrapping a description differently must leave the joined text
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    All, SortClass,
    testing::Values(
        TClassRow{&TSortIntArrayThreads::Class, "SortIntegerArrayBenchmark",
                  "A benchmark that measures read and write speed to an array of Integer. Access pattern is "
                  "created by  selection sorting array of random values. Measures memory usage after all blocks "
                  "have been freed. Benchmark submitted by Tomas Haarup.",
                  0.75, bmMemoryAccessSpeed},
        TClassRow{&TSortExtendedArrayThreads::Class, "SortExtendedArrayBenchmark",
                  "A benchmark that measures read and write speed to an array of Extendeds. The Extended type is "
                  "padded to be 16 byte. Bonus is given for 16 byte alignment of array Will also reveil cache set "
                  "associativity related issues. Access pattern is created by X sorting array of random values. "
                  "Measures memory usage after all blocks have been freed. Benchmark submitted by Tomas Haarup.",
                  0.75, bmMemoryAccessSpeed},
        TClassRow{&TQuickSortIntArrayThreads::Class, "QuickSortIntegerArrayBenchmark",
                  "A benchmark that measures read and write speed to an array of Integer. Access pattern is "
                  "created by  selection sorting array of random values using the QuickSort algorithm "
                  "implemented in TList.. Measures memory usage after all blocks have been freed. Benchmark "
                  "submitted by Ivo Stelmach, based on a benchmark by Tomas Haarup.",
                  0.75, bmMemoryAccessSpeed},
        TClassRow{&TQuickSortExtendedArrayThreads::Class, "QuickSortExtendedArrayBenchmark",
                  "A benchmark that measures read and write speed to an array of Extendeds. The Extended type is "
                  "padded to be 16 byte. Bonus is given for 16 byte alignment of array Will also reveil cache set "
                  "associativity related issues. Access pattern is created by X sorting array of random values "
                  "using the QuickSort algorithm implemented in TList. Measures memory usage after all blocks "
                  "have been freed. Benchmark submitted by Ivo Stelmach, based on a benchmark by Tomas Haarup.",
                  0.75, bmMemoryAccessSpeed},
        TClassRow{&TMemFreeThreads1::Class, "MemFree1",
                  "A benchmark that measures how much memory is left unfreed after heavy work Benchmark "
                  "submitted by Tomas Haarup.",
                  0.0, bmSingleThreadAllocAndFree},
        TClassRow{&TMemFreeThreads2::Class, "MemFree2",
                  "A benchmark that measures how much memory the MM allocates when doing close to "
                  "nothingBenchmark submitted by Tomas Haarup.",
                  0.0, bmSingleThreadAllocAndFree}),
    [](const testing::TestParamInfo<TClassRow>& info) { return std::string(info.param.Name); });

// ---- the passes ----

struct TIntSortCase {
  const char* Name;
  std::vector<std::int32_t> Values;
};

void PrintTo(const TIntSortCase& c, std::ostream* os) { *os << c.Name; }

class SelectionSortDescending : public testing::TestWithParam<TIntSortCase> {};

TEST_P(SelectionSortDescending, EndsInDescendingOrderWithTheSameValues) {
  std::vector<std::int32_t> values = GetParam().Values;
  // For the empty case data() may be null, so the pass must not touch memory when the length is 0.
  SortIntArrayBenchmark1Unit::SelectionSortDescending(values.data(), static_cast<NativeInt>(values.size()));
  std::vector<std::int32_t> expected = GetParam().Values;
  // Comparing with a sorted copy checks the order and the values at once: a pass that lost or
  // doubled a value would fail even if its result were descending.
  std::sort(expected.begin(), expected.end(), std::greater<>());
  EXPECT_EQ(values, expected);
}

// Mixed must end as 99, 63, 42, 42, 17, 5, 0, 0. Negative holds both ends of the 32-bit range,
// where comparing by subtraction would overflow. The lowest value is written as -2147483647 - 1
// because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(Cases, SelectionSortDescending,
                         testing::Values(TIntSortCase{"Empty", {}}, TIntSortCase{"One", {7}},
                                         TIntSortCase{"Ascending", {1, 2, 3, 4, 5}},
                                         TIntSortCase{"Descending", {5, 4, 3, 2, 1}},
                                         TIntSortCase{"Equal", {3, 3, 3}},
                                         TIntSortCase{"Mixed", {5, 99, 0, 42, 42, 17, 0, 63}},
                                         TIntSortCase{"Negative", {-4, 2, -2147483647 - 1, 2147483647, 0}}),
                         [](const testing::TestParamInfo<TIntSortCase>& info) { return info.param.Name; });

struct TXPassCase {
  const char* Name;
  std::vector<long double> Before, After;
};

void PrintTo(const TXPassCase& c, std::ostream* os) { *os << c.Name; }

class XPass : public testing::TestWithParam<TXPassCase> {};

// One pass compares element i with element n - 1 - i and swaps them when the left one is larger.
// It doesn't have to leave the array sorted, so the result is compared with a literal row and not
// with a sorted copy.
TEST_P(XPass, OrdersTheOuterPairsTowardsTheMiddle) {
  const TXPassCase& c = GetParam();
  std::vector<TPaddedExtended> elements(c.Before.size());
  for (TPaddedExtended& e : elements) std::memset(&e, FreshMark, sizeof e);
  for (std::size_t i = 0; i < c.Before.size(); ++i) StoreExtended(elements[i], c.Before[i]);
  SortExtendedArrayBenchmark1Unit::XPass(elements.data(), static_cast<NativeInt>(elements.size()));
  EXPECT_EQ(ValuesOf(elements), c.After);
  EXPECT_TRUE(PaddingUntouched(elements.data(), static_cast<NativeInt>(elements.size())));
}

// In InnerPairOnly 2 and 3 stay, 9 and 8 are swapped, and the 1 in the middle has no partner. Four
// elements form the pairs 4,1 and 3,2, so that row happens to end sorted. EqualPairStays can't
// tell a swap of equal values from none; it only fixes the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, XPass,
    testing::Values(
        // Elements 0 and 4 are swapped, 1 and 3 are in order, the middle is not touched.
        TXPassCase{"FiveOneFourTwoThree", {5, 1, 4, 2, 3}, {3, 1, 4, 2, 5}},
        TXPassCase{"InnerPairOnly", {2, 9, 1, 8, 3}, {2, 8, 1, 9, 3}},
        TXPassCase{"EvenCountAllPairs", {4, 3, 2, 1}, {1, 2, 3, 4}},
        TXPassCase{"Two", {2, 1}, {1, 2}},
        TXPassCase{"One", {7}, {7}},
        TXPassCase{"EqualPairStays", {6, 1, 6}, {6, 1, 6}},
        // 2^63 and 2^63 + 1 differ only in the 64-bit mantissa of the 80-bit value.
        TXPassCase{"ExtendedPrecision", {9223372036854775809.0L, 9223372036854775808.0L},
                   {9223372036854775808.0L, 9223372036854775809.0L}}),
    [](const testing::TestParamInfo<TXPassCase>& info) { return info.param.Name; });

// The input is the result of the first XPass row. Filling from the end with the largest of the
// rest, 5 stays, 4 changes places with 2, then 3 with 2, then 2 with 1.
TEST(SelectionPass, SortsTheXPassExampleAscending) {
  std::vector<TPaddedExtended> elements = Elements({3, 1, 4, 2, 5});
  SortExtendedArrayBenchmark1Unit::SelectionPass(elements.data(), 5);
  EXPECT_EQ(ValuesOf(elements), (std::vector<long double>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(PaddingUntouched(elements.data(), 5));
}

// A swap of an element with itself must leave it as it was; one that works without a temporary
// could clear it. The negative, fractional and very large values lie outside what the benchmark
// draws.
TEST(SelectionPass, ElementThatIsAlreadyTheLargestSwapsWithItself) {
  // Every position holds the largest of the rest already: each swap is with itself.
  std::vector<TPaddedExtended> elements = Elements({-2.5L, 0, 1, 1, 1e30L});
  SortExtendedArrayBenchmark1Unit::SelectionPass(elements.data(), 5);
  EXPECT_EQ(ValuesOf(elements), (std::vector<long double>{-2.5L, 0, 1, 1, 1e30L}));
  EXPECT_TRUE(PaddingUntouched(elements.data(), 5));
}

// The two largest values differ by 1 at 2^63. Held in 64-bit doubles they would be equal, and
// their order in the result would be left to chance.
TEST(SelectionPass, SortsDescendingAndDuplicateValues) {
  std::vector<TPaddedExtended> elements =
      Elements({9, 8, 8, 7, 2147483646, 0, 9223372036854775809.0L, 9223372036854775808.0L});
  SortExtendedArrayBenchmark1Unit::SelectionPass(elements.data(), 8);
  EXPECT_EQ(ValuesOf(elements), (std::vector<long double>{0, 7, 8, 8, 9, 2147483646, 9223372036854775808.0L,
                                                          9223372036854775809.0L}));
  EXPECT_TRUE(PaddingUntouched(elements.data(), 8));
}

struct TCompareCase {
  const char* Name;
  // Wide enough to be cast to a pointer, since the comparer receives the integers in the place of
  // the list's item pointers.
  NativeInt A, B;
  int Expected;
};

void PrintTo(const TCompareCase& c, std::ostream* os) { *os << c.Name; }

class CompareIntegers : public testing::TestWithParam<TCompareCase> {};

TEST_P(CompareIntegers, ReturnsTheSigned32BitDifference) {
  const TCompareCase& c = GetParam();
  // The pointers carry the numbers themselves and are not addresses, so the comparer must not
  // dereference them.
  EXPECT_EQ(SortIntArrayBenchmark2Unit::CompareIntegers(reinterpret_cast<void*>(c.A), reinterpret_cast<void*>(c.B)),
            c.Expected);
}

// In Wraps the true difference is -2147483649, which becomes 2147483647 in 32 bits and so has the
// opposite sign. The comparer orders correctly only while the difference fits; the benchmark's
// values of 0 to 99 keep it between -99 and 99.
INSTANTIATE_TEST_SUITE_P(Cases, CompareIntegers,
                         testing::Values(TCompareCase{"Below", 3, 5, -2}, TCompareCase{"Above", 99, 0, 99},
                                         TCompareCase{"Equal", 42, 42, 0}, TCompareCase{"Extremes", 0, 99, -99},
                                         TCompareCase{"Wraps", -2147483647 - 1, 1, 2147483647}),
                         [](const testing::TestParamInfo<TCompareCase>& info) { return info.param.Name; });

TEST(CompareExtendeds, GivesTheSignOfTheExtendedDifference) {
  struct TCase {
    long double A, B;
    int Expected;
  };
  const TCase cases[] = {
      {1, 2, -1}, {2, 1, 1}, {3, 3, 0}, {0, 2147483646, -1}, {2147483646, 2147483645, 1},
      // Equal as 64-bit doubles, different as 80-bit values.
      {9223372036854775809.0L, 9223372036854775808.0L, 1},
      {9223372036854775808.0L, 9223372036854775809.0L, -1},
  };
  for (const TCase& c : cases) {
    std::vector<TPaddedExtended> elements = Elements({c.A, c.B});
    // The result must be exactly -1, 0 or 1. The message casts to double only for printing, so the
    // two values near 2^63 look the same in it although they differ in the test.
    EXPECT_EQ(SortExtendedArrayBenchmark2Unit::CompareExtendeds(&elements[0], &elements[1]), c.Expected)
        << static_cast<double>(c.A) << " vs " << static_cast<double>(c.B);
  }
}

// ---- selection sort of integers ----

TEST(SortIntegerArrayBenchmark, SortsEveryStepDescendingAndSamplesOnceAfterTheArrayIsFreed) {
  using SortIntArrayBenchmark1Unit::TSortIntArrayThread;
  // 2008 bytes: the 8-byte header and 500 integers. The hooks use it as the lower bound that tells
  // the array from the small blocks of the worker.
  constexpr NativeUInt First = 8 + 4 * 500;
  // The array's content each time it is resized or freed: the state after a step.
  std::vector<THistogram> steps;
  std::vector<NativeInt> lengths;
  // The hooks see about a million elements. They only note a breach in these flags, which are
  // checked once after the run, so a failure doesn't print a line for each element.
  bool descending = true, inRange = true, sizeMatches = true;
  TTrackingManager mm;
  auto look = [&](const void* block, NativeUInt size) {
    if (size < First) return;
    const auto* header = static_cast<const TArrayHeader*>(block);
    // The elements start right behind the header, so header + 1 is the address of the first one.
    const auto* values = reinterpret_cast<const std::int32_t*>(header + 1);
    const NativeInt n = header->Length;
    // The block must fit its length exactly, with no spare capacity: 501 elements make 2012 bytes.
    sizeMatches = sizeMatches && size == static_cast<NativeUInt>(8 + 4 * n);
    THistogram histogram{};
    for (NativeInt i = 0; i < n; ++i) {
      // Has to come before the count below, because a value outside 0 to 99 would index past the
      // histogram.
      if (values[i] < 0 || values[i] >= 100) {
        inRange = false;
        continue;
      }
      ++histogram[values[i]];
      if (i > 0 && values[i] > values[i - 1]) descending = false;
    }
    steps.push_back(histogram);
    lengths.push_back(n);
  };
  bool ownedAlone = true;
  mm.BeforeResize = [&](const void* block, NativeUInt size) {
    // An array may be resized in place only while it has a single owner; otherwise the other
    // holders would be left with the old address.
    ownedAlone = ownedAlone && static_cast<const TArrayHeader*>(block)->RefCount == 1;
    look(block, size);
  };
  // The last step has no resize after it, so its result can be seen only at the free. The 1000
  // resizes show lengths 500 to 1499 and the free shows 1500.
  mm.BeforeFree = look;
  TSampleLog log(&mm);
  TSampled<TSortIntArrayThreads> benchmark;
  benchmark.RunBenchmark();

  const std::vector<TMMCall> calls = mm.Calls();
  // 1006 calls: three to start the worker, the array, its 1000 resizes and its free, and the free
  // of the worker.
  ASSERT_EQ(calls.size(), 3u + 1 + 1000 + 1 + 1);
  ExpectWorkerStart(calls, sizeof(TSortIntArrayThread));
  // The body's first request allocates the array for 500 elements; each step grows it.
  ExpectCall(calls[3], TMMCallKind::Allocate, First, "array of 500");
  for (NativeInt n = 501; n <= 1500; ++n) {
    const TMMCall& call = calls[3 + n - 500];
    ExpectCall(call, TMMCallKind::Resize, 8 + 4 * n, "growth");
    // Growth to n is at index n - 497, so 501 is call 4 and takes the address returned by call 3.
    // The chain shows that a single array is carried through all the steps.
    EXPECT_EQ(call.In, calls[3 + n - 501].Out) << n;
  }
  ExpectCall(calls[1004], TMMCallKind::Free, 0, "array freed");
  EXPECT_EQ(calls[1004].In, calls[1003].Out);
  ExpectWorkerFreedLast(calls);

  const std::vector<TSample> samples = log.Samples();
  ASSERT_EQ(samples.size(), 1u);
  // Calls 0 to 1004 come before the sample. The last of them frees the array, so only the worker
  // object is still held.
  EXPECT_EQ(samples[0].CallsBefore, 1005u);
  EXPECT_NE(samples[0].ThreadId, CurrentThreadId());

  EXPECT_TRUE(descending);
  EXPECT_TRUE(inRange);
  EXPECT_TRUE(sizeMatches);
  EXPECT_TRUE(ownedAlone);
  // Every step sorted the values drawn for it.
  ASSERT_EQ(steps.size(), 1001u);
  // Replays the run's draws from the generator's starting state. This works only while the worker
  // draws n values for each step and nothing in between, so an additional draw in the benchmark
  // would make the later steps fail.
  ResetRandom();
  for (NativeInt n = 500; n <= 1500; ++n) {
    THistogram drawn{};
    // A histogram ignores order, so the unsorted draws can be compared with the sorted contents
    // without sorting them.
    for (NativeInt i = 0; i < n; ++i) ++drawn[Random(100)];
    EXPECT_EQ(lengths[n - 500], n);
    EXPECT_EQ(steps[n - 500], drawn) << "step " << n;
  }
}

// ---- quicksort of integers ----

TEST(QuickSortIntegerArrayBenchmark, SortsEveryListAscendingAndSamplesAfterEachPass) {
  using SortIntArrayBenchmark2Unit::TSortIntArrayThread;
  constexpr NativeUInt SmallestItems = 500 * sizeof(void*);
  std::vector<THistogram> lists;
  bool ascending = true, inRange = true;
  TTrackingManager mm;
  mm.BeforeFree = [&](const void* block, NativeUInt size) {
    // The smallest item array holds 500 pointers. The list objects and the worker's own small
    // blocks fall below that and are passed over.
    if (size < SmallestItems) return;
    const auto* items = static_cast<const NativeInt*>(block);
    // The item array has no header and is allocated for exactly n items, so its size gives the
    // count. Each slot holds an integer in place of a pointer.
    const NativeInt n = static_cast<NativeInt>(size / sizeof(void*));
    THistogram histogram{};
    for (NativeInt i = 0; i < n; ++i) {
      if (items[i] < 0 || items[i] >= 100) {
        inRange = false;
        continue;
      }
      ++histogram[items[i]];
      if (i > 0 && items[i] < items[i - 1]) ascending = false;
    }
    lists.push_back(histogram);
  };
  TSampleLog log(&mm);
  TSampled<TQuickSortIntArrayThreads> benchmark;
  benchmark.RunBenchmark();

  const std::vector<TMMCall> calls = mm.Calls();
  // 1001 lists of four calls make 4004 calls a pass, and 20 passes with the start and the end of
  // the worker make 80084.
  constexpr std::size_t PerPass = 1001 * 4;
  ASSERT_EQ(calls.size(), 3 + 20 * PerPass + 1);
  ExpectWorkerStart(calls, sizeof(TSortIntArrayThread));
  // Per list: the object, the item array of n pointers, the array freed, the object freed.
  for (int pass = 0; pass < 20; ++pass) {
    for (NativeInt n = 500; n <= 1500; ++n) {
      // Skips the three start calls, the earlier passes and the earlier lists. Pass 0 with 501
      // items begins at 7, pass 1 with 500 items at 4007.
      const std::size_t at = 3 + pass * PerPass + (n - 500) * 4;
      ExpectCall(calls[at], TMMCallKind::Allocate, ListObjectSize, "list object");
      // The single allocation shows that the capacity is set before the items are added. A list
      // growing as it is filled would make more calls and shift all the indexes after it.
      ExpectCall(calls[at + 1], TMMCallKind::Allocate, n * sizeof(void*), "item array");
      ExpectCall(calls[at + 2], TMMCallKind::Free, 0, "item array freed");
      ExpectCall(calls[at + 3], TMMCallKind::Free, 0, "list object freed");
      ASSERT_EQ(calls[at + 2].In, calls[at + 1].Out) << pass << " " << n;
      ASSERT_EQ(calls[at + 3].In, calls[at].Out) << pass << " " << n;
    }
  }
  ExpectWorkerFreedLast(calls);

  const std::vector<TSample> samples = log.Samples();
  ASSERT_EQ(samples.size(), 20u);
  // The first sample comes after 4007 calls, when the last list of the pass has been freed and the
  // next pass has not begun.
  for (std::size_t pass = 0; pass < 20; ++pass) EXPECT_EQ(samples[pass].CallsBefore, 3 + (pass + 1) * PerPass);

  EXPECT_TRUE(ascending);
  EXPECT_TRUE(inRange);
  ASSERT_EQ(lists.size(), 20u * 1001);
  ResetRandom();
  for (std::size_t list = 0; list < lists.size(); ++list) {
    // Lengths start again with each pass: list 1000 has 1500 items, list 1001 has 500. The
    // generator is not reset between passes, so the draws simply continue.
    const NativeInt n = 500 + static_cast<NativeInt>(list % 1001);
    THistogram drawn{};
    for (NativeInt i = 0; i < n; ++i) ++drawn[Random(100)];
    ASSERT_EQ(lists[list], drawn) << "list " << list;
  }
}

// ---- selection sort of extendeds ----

TEST(SortExtendedArrayBenchmark, OneWorkerSortsEachRoundAscendingWithoutTouchingThePadding) {
  // The block's content each time it is resized or freed, after its first round.
  std::vector<std::vector<long double>> rounds;
  bool paddingKept = true;
  NativeInt resizes = 0;
  TTrackingManager mm;
  auto look = [&](const void* block, NativeUInt size) {
    paddingKept = paddingKept && PaddingUntouched(block, static_cast<NativeInt>(size / 16));
    rounds.push_back(ValuesOf(block, static_cast<NativeInt>(size / 16)));
  };
  mm.BeforeResize = [&](const void* block, NativeUInt size) {
    // The first resize comes before any values have been written, so it is skipped. Resizes two to
    // eight show rounds one to seven, and the free shows the eighth.
    if (resizes++ > 0) look(block, size);
  };
  mm.BeforeFree = [&](const void* block, NativeUInt size) {
    // The block never has fewer than 100 elements of 16 bytes, so this bound leaves out the worker
    // object and the start record.
    if (size >= 1600) look(block, size);
  };
  TSampleLog log(&mm);
  TSampled<TSortExtendedArrayThreads> benchmark;
  // RunWorkers is called directly here, so the test puts the generator in its starting state
  // itself; the replay below depends on it.
  ResetRandom();
  // One worker in place of four, because the workers share the generator. With several, their
  // draws would mix in an order that changes from run to run and could not be replayed.
  BenchmarkWorkers::RunWorkers<SortExtendedArrayBenchmark1Unit::TSortExtendedArrayThread>(
      benchmark, BenchmarkWorkers::OneWorker);

  const std::vector<TMMCall> calls = mm.Calls();
  ASSERT_EQ(calls.size(), 3u + 1 + 8 + 1 + 1);
  ExpectWorkerStart(calls, sizeof(SortExtendedArrayBenchmark1Unit::TSortExtendedArrayThread));
  ExpectCall(calls[3], TMMCallKind::Allocate, 100 * 16, "block of 100");
  for (std::size_t i = 4; i < 12; ++i) {
    EXPECT_EQ(calls[i].Kind, TMMCallKind::Resize) << i;
    // Each resize must take the block that the previous call returned; call 4 takes the one
    // allocated by call 3.
    EXPECT_EQ(calls[i].In, calls[i - 1].Out) << i;
  }
  ExpectCall(calls[12], TMMCallKind::Free, 0, "block freed");
  EXPECT_EQ(calls[12].In, calls[11].Out);
  ExpectWorkerFreedLast(calls);
  ASSERT_EQ(log.Samples().size(), 1u);
  EXPECT_EQ(log.Samples()[0].CallsBefore, 13u);

  EXPECT_TRUE(paddingKept);
  ASSERT_EQ(rounds.size(), 8u);
  ResetRandom();
  for (std::size_t round = 0; round < 8; ++round) {
    std::vector<long double> drawn = DrawExtendedRound();
    // The drawn count fixes the size of the resize, so this fails first if the replay and the
    // worker have drifted apart.
    EXPECT_EQ(calls[4 + round].Size, drawn.size() * 16) << round;
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(rounds[round], drawn) << "round " << round;
  }
}

TEST(SortExtendedArrayBenchmark, FourWorkersEachResizeTheirBlockEightTimesAndSampleOnce) {
  TTrackingManager mm;
  TSampleLog log(&mm);
  TSampled<TSortExtendedArrayThreads> benchmark;
  benchmark.RunBenchmark();

  const std::vector<TMMCall> calls = mm.Calls();
  // Each worker allocates its object, its start record and one block, resizes the block eight
  // times and frees all three, which makes 14 calls for each of the four.
  EXPECT_EQ(CountOf(calls, TMMCallKind::Allocate), 12u);
  EXPECT_EQ(CountOf(calls, TMMCallKind::Resize), 32u);
  EXPECT_EQ(CountOf(calls, TMMCallKind::Free), 12u);
  EXPECT_EQ(calls.size(), 56u);
  // Only these four calls have a fixed place, since they are made before a worker starts. From
  // there on the threads interleave, and the test follows blocks by address instead of by index.
  for (int i = 0; i < 4; ++i)
    ExpectCall(calls[i], TMMCallKind::Allocate, sizeof(SortExtendedArrayBenchmark1Unit::TSortExtendedArrayThread),
               "worker object");
  // Each block: 100 elements, eight resizes to 100 .. 9999 elements, then freed.
  int blocks = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // A resize to 100 elements also has size 1600, so the kind is tested too; otherwise a later
    // stage of a block would be taken for a new one.
    if (calls[i].Kind != TMMCallKind::Allocate || calls[i].Size != 1600) continue;
    ++blocks;
    const void* block = calls[i].Out;
    int resizes = 0;
    bool freed = false;
    // Stops at the first free of the block, because the manager may hand the same address out
    // again afterwards and those calls would belong to another block.
    for (std::size_t k = i + 1; k < calls.size() && !freed; ++k) {
      if (calls[k].In != block) continue;
      if (calls[k].Kind == TMMCallKind::Free) {
        freed = true;
        continue;
      }
      ASSERT_EQ(calls[k].Kind, TMMCallKind::Resize);
      EXPECT_EQ(calls[k].Size % 16, 0u);
      EXPECT_GE(calls[k].Size, 100u * 16);
      EXPECT_LE(calls[k].Size, 9999u * 16);
      // A resize may move the block, so the search goes on with the address it returned.
      block = calls[k].Out;
      ++resizes;
    }
    EXPECT_EQ(resizes, 8);
    EXPECT_TRUE(freed);
  }
  EXPECT_EQ(blocks, 4);
  EXPECT_EQ(mm.LiveBlocks(), 0u);
  const std::vector<TSample> samples = log.Samples();
  ASSERT_EQ(samples.size(), 4u);
  const std::set<int> threads = ThreadsOf(samples);
  EXPECT_EQ(threads.size(), 4u);
  // None of the samples may come from the thread that started the run.
  EXPECT_EQ(threads.count(CurrentThreadId()), 0u);
}

// ---- quicksort of extendeds ----

TEST(QuickSortExtendedArrayBenchmark, OneWorkerReordersOnlyTheListsPointers) {
  // At the free of each item array: the block's values in place, and whether the
  // list held every element's address once, in ascending order of the values.
  std::vector<std::vector<long double>> rounds;
  bool permutation = true, ascending = true, paddingKept = true;
  const void* block = nullptr;
  const void* items = nullptr;
  NativeUInt lastAllocation = 0;
  TTrackingManager mm;
  mm.AfterAllocate = [&](const void* p, NativeUInt size) {
    // The item array is the allocation right after a list object. Size alone can't identify it:
    // with 8-byte pointers 200 items take 1600 bytes, as the new block does. The test therefore
    // needs a single worker, whose allocations follow one another.
    if (lastAllocation == ListObjectSize) items = p;
    lastAllocation = size;
  };
  // Each round begins with a resize, so this address is current when the round's item array is
  // freed. The allocation of the block needs no record.
  mm.AfterResize = [&](const void* p, NativeUInt) { block = p; };
  mm.BeforeFree = [&](const void* p, NativeUInt size) {
    if (p != items) return;
    const NativeInt n = static_cast<NativeInt>(size / sizeof(void*));
    const auto* list = static_cast<TPaddedExtended* const*>(p);
    const auto* elements = static_cast<const TPaddedExtended*>(block);
    std::vector<bool> seen(static_cast<std::size_t>(n), false);
    for (NativeInt i = 0; i < n; ++i) {
      const NativeInt index = list[i] - elements;
      // The range is tested first, so seen is never indexed outside its n entries. If n pointers
      // give n different indexes in range, each element is in the list exactly once.
      if (index < 0 || index >= n || seen[index]) {
        permutation = false;
        // Returns without recording the round, since the remaining pointers can't be trusted to be
        // readable. The list of rounds is then shorter, which the length check further down
        // catches.
        return;
      }
      seen[index] = true;
      if (i > 0 && LoadExtended(*list[i]) < LoadExtended(*list[i - 1])) ascending = false;
    }
    paddingKept = paddingKept && PaddingUntouched(block, n);
    // Reads the block in memory order and not through the list, so a sort that moved the elements
    // themselves would show up.
    rounds.push_back(ValuesOf(block, n));
  };
  TSampleLog log(&mm);
  TSampled<TQuickSortExtendedArrayThreads> benchmark;
  ResetRandom();
  BenchmarkWorkers::RunWorkers<SortExtendedArrayBenchmark2Unit::TSortExtendedArrayThread>(
      benchmark, BenchmarkWorkers::OneWorker);

  const std::vector<TMMCall> calls = mm.Calls();
  // A round is the resize, the two allocations of the list and its two frees. A pass adds the
  // block's allocation and free to eight rounds, giving 42 calls, and the whole run has 424.
  constexpr std::size_t PerRound = 5, PerPass = 1 + 8 * PerRound + 1;
  ASSERT_EQ(calls.size(), 3 + 10 * PerPass + 1);
  ExpectWorkerStart(calls, sizeof(SortExtendedArrayBenchmark2Unit::TSortExtendedArrayThread));
  ResetRandom();
  for (std::size_t pass = 0; pass < 10; ++pass) {
    const std::size_t at = 3 + pass * PerPass;
    ExpectCall(calls[at], TMMCallKind::Allocate, 100 * 16, "block of 100");
    for (std::size_t round = 0; round < 8; ++round) {
      const std::vector<long double> drawn = DrawExtendedRound();
      const NativeUInt n = drawn.size();
      // The first call of a round. In pass 0 round 0 starts at 4 and round 1 at 9, and pass 1
      // starts its first round at 46.
      const std::size_t r = at + 1 + round * PerRound;
      ExpectCall(calls[r], TMMCallKind::Resize, n * 16, "block resized");
      ExpectCall(calls[r + 1], TMMCallKind::Allocate, ListObjectSize, "list object");
      ExpectCall(calls[r + 2], TMMCallKind::Allocate, n * sizeof(void*), "item array");
      ExpectCall(calls[r + 3], TMMCallKind::Free, 0, "item array freed");
      ExpectCall(calls[r + 4], TMMCallKind::Free, 0, "list object freed");
      EXPECT_EQ(calls[r + 3].In, calls[r + 2].Out);
      EXPECT_EQ(calls[r + 4].In, calls[r + 1].Out);
      // The values stay where they were written.
      ASSERT_LT(pass * 8 + round, rounds.size());
      // Compared with the draws as they came, unsorted, because only the pointers in the list may
      // have been reordered.
      EXPECT_EQ(rounds[pass * 8 + round], drawn) << "pass " << pass << " round " << round;
    }
    ExpectCall(calls[at + PerPass - 1], TMMCallKind::Free, 0, "block freed");
    // The free is at offset 41 of the pass and the last round's resize at offset 1 + 7 * 5 = 36,
    // so the block freed must be the one that resize returned.
    EXPECT_EQ(calls[at + PerPass - 1].In, calls[at + PerPass - 6].Out);
  }
  ExpectWorkerFreedLast(calls);
  EXPECT_TRUE(permutation);
  EXPECT_TRUE(ascending);
  EXPECT_TRUE(paddingKept);

  const std::vector<TSample> samples = log.Samples();
  ASSERT_EQ(samples.size(), 10u);
  // The first sample comes after 45 calls, once the pass has freed its block.
  for (std::size_t pass = 0; pass < 10; ++pass) EXPECT_EQ(samples[pass].CallsBefore, 3 + (pass + 1) * PerPass);
}

TEST(QuickSortExtendedArrayBenchmark, FourWorkersMakeTheWholeTrafficAndSampleAfterEachPass) {
  TTrackingManager mm;
  TSampleLog log(&mm);
  TSampled<TQuickSortExtendedArrayThreads> benchmark;
  benchmark.RunBenchmark();
  const std::vector<TMMCall> calls = mm.Calls();
  // Per worker: object and start record, then ten passes of a block and eight lists.
  EXPECT_EQ(CountOf(calls, TMMCallKind::Allocate), 4u * (2 + 10 * (1 + 8 * 2)));
  EXPECT_EQ(CountOf(calls, TMMCallKind::Resize), 4u * 10 * 8);
  EXPECT_EQ(CountOf(calls, TMMCallKind::Free), 4u * (2 + 10 * (1 + 8 * 2)));
  EXPECT_EQ(mm.LiveBlocks(), 0u);
  const std::vector<TSample> samples = log.Samples();
  ASSERT_EQ(samples.size(), 40u);
  const std::set<int> threads = ThreadsOf(samples);
  EXPECT_EQ(threads.size(), 4u);
  // The total of 40 would also hold if one worker sampled 13 times and another 7, so the samples
  // are counted for each thread.
  for (int thread : threads)
    EXPECT_EQ(std::count_if(samples.begin(), samples.end(), [&](const TSample& s) { return s.ThreadId == thread; }),
              10);
}
