// The class-level answers of the floating-point, Move and FillChar benchmarks, their
// place in the registry, and instances that can run.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "benchmarks/access/DoubleFPBenchmark1Unit.h"
#include "benchmarks/access/DoubleFPBenchmark2Unit.h"
#include "benchmarks/access/DoubleFPBenchmark3Unit.h"
#include "benchmarks/access/FillCharMultiThreadBenchmark1Unit.h"
#include "benchmarks/access/MoveBenchmark1Unit.h"
#include "benchmarks/access/MoveBenchmark2Unit.h"
#include "benchmarks/access/SingleFPBenchmark1Unit.h"
#include "benchmarks/access/SingleFPBenchmark2Unit.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string DoubleText =
    "A benchmark that tests access to Double FP variables in a dynamic array. Gives bonus for 8 byte aligned blocks. "
    "Also reveals set associativity related issues.Benchmark submitted by Tomas Haarup.";
const std::string SingleText =
    "A benchmark that tests access to Single FP variables in a dynamic array. Reveals set associativity related "
    "issues.Benchmark submitted by Tomas Haarup.";
const std::string MoveText =
    "A benchmark that tests high speed Move with SSE. Gives bonus for 16 byte aligned blocks. Benchmark submitted by "
    "Tomas Haarup.";
const std::string FillText =
    "A benchmark that measures write speed to allocated block - gives bonus for 16 byte alignment Measures memory "
    "usage after all blocks have been freed Benchmark submitted by Tomas Haarup.";

// Class holds the address of the static method, not its result, so building the rows calls nothing
// in the benchmark classes; the call happens in the test body.
struct TClassRow {
  const TBenchmarkClass& (*Class)();
  const char* Name;
  // Points to one of the texts above, which several rows can share; they are namespace constants
  // and outlive the rows.
  const std::string* Description;
  double SpeedWeight;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TClassRow; without it a row would be printed as raw bytes.
void PrintTo(const TClassRow& row, std::ostream* os) { *os << row.Name; }

class AccessBenchmarkClass : public testing::TestWithParam<TClassRow> {};

}  // namespace

TEST_P(AccessBenchmarkClass, AnswersRegistrationAndInstances) {
  const TClassRow& row = GetParam();
  // The 1.0 and bmMemoryAccessSpeed are the same for all eight classes; a class with another
  // answer there needs a new field in TClassRow.
  ExpectClassAnswers({&row.Class(), row.Name, *row.Description, row.SpeedWeight, 1.0, bmMemoryAccessSpeed});
}

INSTANTIATE_TEST_SUITE_P(
    All, AccessBenchmarkClass,
    testing::Values(TClassRow{&TDoubleFPThreads1::Class, "Double Variables Access 3 arrays at a time", &DoubleText, 0.9},
                    TClassRow{&TDoubleFPThreads2::Class, "Double Variables Access 6 arrays at a time", &DoubleText, 0.9},
                    TClassRow{&TDoubleFPThreads3::Class, "Double Variables Access 18 arrays at a time", &DoubleText,
                              0.9},
                    TClassRow{&TSingleFPThreads::Class, "Single Variables Access 6 arrays at a time", &SingleText, 0.9},
                    TClassRow{&TSingleFPThreads2::Class, "Single Variables Access 3 arrays at a time", &SingleText, 0.9},
                    TClassRow{&TMoveThreads1::Class, "Move Benchmark1 2 arrays at a time", &MoveText, 0.9},
                    TClassRow{&TMoveThreads2::Class, "Move Benchmark2 4 arrays at a time", &MoveText, 0.9},
                    TClassRow{&TFillCharThreads::Class, "FillCharMultiThread", &FillText, 0.5}),
    [](const auto& info) {
      std::string name = info.param.Name;
      // GoogleTest wants only letters, digits and underscores here, so "Move Benchmark1 2 arrays
      // at a time" becomes "Move_Benchmark1_2_arrays_at_a_time". The results must stay distinct,
      // so two rows may not differ in punctuation alone. The cast is needed because isalnum is
      // undefined for negative char values.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });
