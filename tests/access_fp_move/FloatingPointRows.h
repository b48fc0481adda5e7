// The floating-point benchmarks as table rows: how their arrays grow and what every
// element holds after a step; and the full run whose rows each test executable picks.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/access_fp_move/AccessTraffic.h"

namespace AccessTest {

struct TFloatingPointRow {
  const char* Label;
  TRunOutcome (*Run)(const TAccessTraffic&);
  bool DoublePairs;  // 16-byte pairs of doubles, else 8-byte pairs of singles
  int Arrays;
  NativeInt First, End, Step;  // lengths First, First + Step, ... while below End
  std::vector<double> Values;  // X and Y of every element of each array after a step

  NativeUInt PairSize() const { return DoublePairs ? 16 : 8; }
  NativeUInt BlockSize(NativeInt length) const { return 8 + PairSize() * static_cast<NativeUInt>(length); }
};

inline void PrintTo(const TFloatingPointRow& row, std::ostream* os) { *os << row.Label; }

// X and Y of element i of an array's block.
std::pair<double, double> PairOf(const std::vector<unsigned char>& block, bool doublePairs, NativeInt i);

// Checks elements 0 .. length-1 of array k of the row against its value, except those
// that `exception` answers for (it returns true and sets the expected X and Y).
std::string CheckValues(const TFloatingPointRow& row, const std::vector<unsigned char>& block, int k,
                        NativeInt length,
                        bool (*exception)(int k, NativeInt i, double& x, double& y) = nullptr);

// A whole run: the traffic of every step, a sample after each step's calls, the values
// of the freed arrays, nothing left allocated.
class FloatingPointFullRun : public testing::TestWithParam<TFloatingPointRow> {};

}  // namespace AccessTest
