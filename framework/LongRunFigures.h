// The figures of a long run, which tell creep of the resident set (its slope over the
// second half of the run, the final against the median resident set, both from the
// usage timeline) from growth of the live data (what the benchmark itself still held
// at the end).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "framework/BenchmarkClassUnit.h"
#include "framework/UsageTimeline.h"

struct TLongRunFigures {
  std::optional<double> ResidentSlopeKBPerMinute;  // none without two samples in the second half
  std::optional<double> FinalToMedianResident;     // none without samples or with a median of 0
  std::int64_t LiveAtEndKB = 0;
  std::optional<std::int64_t> LivePeakKB;
  bool operator==(const TLongRunFigures&) const = default;
};

// The least-squares slope of the resident set (KB per minute) over the samples of the
// second half of the run's time.
std::optional<double> ResidentSlopeKBPerMinute(const TUsageTimelinePoints& points);
// The last sample's resident set over the median of all samples' resident sets.
std::optional<double> FinalToMedianResident(const TUsageTimelinePoints& points);
// Both, with the benchmark's own live bytes in KB (rounded down).
TLongRunFigures LongRunFiguresOf(const TUsageTimelinePoints& points, const TOwnLiveBytes& live);

// "SLOPE RATIO LIVEEND LIVEPEAK", "-" for an unknown figure; and back (nothing for a
// text that is not such a line).
std::string FormatLongRunFigures(const TLongRunFigures& figures);
std::optional<TLongRunFigures> ParseLongRunFigures(const std::string& text);

// A figure as the results line holds it: '.' as the decimal point, one decimal for a
// slope, three for a ratio.
std::string SlopeText(double kbPerMinute);
std::string RatioText(double ratio);
