// The figures of a row beyond its resident peak: further fields at the end of its
// results line, in the order of this table, shown as columns of the results list after
// "Peak Resident (K)". Figures are only ever appended to the table; an empty field is
// an unknown figure, and a line with fewer fields reads as before and saves back
// unchanged.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "framework/RunProtocol.h"

// A column of the results list.
struct TResultColumn {
  const char* Caption;
  bool RightAligned;
  bool Visible;
};

enum TRowField : int {
  rfPeakKind,             // where the two peaks come from, as PeakKindsText gives it
  rfResidentAtEndKB,      // the resident set right after the span, above the baseline
  rfUserTimeUs,           // the span's processor time in user mode, all threads, microseconds
  rfSystemTimeUs,         // and in the kernel
  rfMinorFaults,          // the span's page faults served without a read
  rfMajorFaults,          // and those that waited for one
  rfVoluntarySwitches,    // the span's context switches where a thread waited
  rfInvoluntarySwitches,  // and where the scheduler took the processor away
  rfResidentAfterIdleKB,  // the resident set 1 s after the span, above the baseline (where sampled)
  rfResidentSlope,        // a long run's resident slope over its second half, KB per minute, '.' decimal
  rfFinalToMedianResident,  // its last sampled resident set over the median one, '.' decimal
  rfLiveAtEndKB,          // the live bytes it still held at the end of its span, KB
  rfLivePeakKB,           // its highest live total, KB, where it holds all its live data itself
  RowFieldCount
};

inline constexpr std::array<TResultColumn, RowFieldCount> RowFieldColumns = {{
    {"Peak Kind", false, false},
    {"Resident at End (K)", true, true},
    {"User Time (us)", true, true},
    {"System Time (us)", true, true},
    {"Minor Faults", true, true},
    {"Major Faults", true, true},
    {"Voluntary Switches", true, true},
    {"Involuntary Switches", true, true},
    {"Resident after Idle (K)", true, true},
    {"Resident Slope (K/min)", true, true},
    {"Final/Median Resident", true, true},
    {"Live at End (K)", true, true},
    {"Live Peak (K)", true, true},
}};

// The fields of a run's row in table order, without the unknown ones at the end.
std::vector<std::string> RowFieldsOfRecord(const TRunRecord& record);
