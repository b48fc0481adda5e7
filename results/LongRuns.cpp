/*
 * Draws long-run figures and live peaks from the score model's result rows. LongRunMedians picks
 * three row fields and LongRunTable lays their medians out as text. LivePeaksOfRows parses the raw
 * lines itself and keeps the largest peak per benchmark, which LivePeakOf then finds by name,
 * ignoring case.
 */
#include "results/LongRuns.h"

#include <algorithm>
#include <cctype>

#include "results/DelimitedText.h"
#include "results/RegionalSettings.h"
#include "results/RowFields.h"
#include "results/RunCosts.h"

namespace {

// TRowField values count from the seventh field of a line, so value 0 is index 6.
constexpr std::size_t FieldOf(TRowField field) { return 6 + static_cast<std::size_t>(field); }


bool SameText(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has. The
  // casts matter because tolower is undefined for negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::vector<TLongRunMedians> LongRunMedians(const TScoreModel& model) {
  std::vector<TLongRunMedians> medians;
  for (const TFieldMedians& pair :
       FieldMedians(model, {FieldOf(rfResidentSlope), FieldOf(rfFinalToMedianResident), FieldOf(rfLiveAtEndKB)}))
    medians.push_back({pair.Benchmark, pair.MemoryManager, pair.Runs, pair.Medians[0], pair.Medians[1], pair.Medians[2]});
  return medians;
}

std::vector<std::string> LongRunTable(const TScoreModel& model) {
  const std::vector<TLongRunMedians> medians = LongRunMedians(model);
  std::vector<std::string> lines;
  if (medians.empty()) return lines;
  const TRegionalSettings& settings = model.Settings();
  lines.push_back(
      "Long runs (medians): the resident set's slope over the second half of the run, the final over the median "
      "resident set, and the live bytes at the end; a slope well above 0 while the live bytes stay flat is the "
      "manager's creep:");
  // The heading's widths, 4, 15, 14 and 17 with leading spaces, are those passed to FormatFixed
  // below.
  lines.push_back(PaddedColumn("Benchmark", 46) + PaddedColumn("Memory Manager", 16) +
                  "Runs  Slope (K/min)  Final/Median  Live at end (K)");
  for (const TLongRunMedians& m : medians)
    lines.push_back(PaddedColumn(m.Benchmark, 46) + PaddedColumn(m.MemoryManager, 16) + FormatFixed(settings, m.Runs, 0, 4) +
                    FormatFixed(settings, m.ResidentSlope, 1, 15) + FormatFixed(settings, m.FinalToMedianResident, 3, 14) +
                    FormatFixed(settings, m.LiveAtEndKB, 0, 17));
  return lines;
}

TRowLivePeaks LivePeaksOfRows(const TScoreModel& model) {
  TRowLivePeaks peaks;
  for (const std::string& line : model.ResultLines) {
    // Most rows end before the field: only a line with that many separators can hold it.
    if (static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')) < FieldOf(rfLivePeakKB)) continue;
    const std::vector<std::string> parts = SplitDelimitedText(line);
    if (parts.size() <= FieldOf(rfLivePeakKB)) continue;
    const std::string& text = parts[FieldOf(rfLivePeakKB)];
    // Digits only and at most 15 of them: stoll cannot fail, and the product with 1024, below
    // 1.03e18, fits in 64 bits.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 15) continue;
    const std::int64_t bytes = std::stoll(text) * 1024;
    const auto same = std::find_if(peaks.begin(), peaks.end(), [&](const auto& p) { return SameText(p.first, parts[0]); });
    // The 0 only fills the end figure, which is not read from the row; it does not mean that
    // nothing was left live.
    if (same == peaks.end()) peaks.emplace_back(parts[0], TLiveBytes{bytes, 0});
    else if (bytes > same->second.PeakBytes) same->second.PeakBytes = bytes;
  }
  return peaks;
}

std::optional<TLiveBytes> LivePeakOf(const TRowLivePeaks& peaks, const std::string& benchmark) {
  for (const auto& [name, live] : peaks)
    if (SameText(name, benchmark)) return live;
  return std::nullopt;
}

std::optional<TLiveBytes> LivePeakOfRows(const TScoreModel& model, const std::string& benchmark) {
  // Each call parses all the result lines again; for several benchmarks, build the peaks once and
  // ask LivePeakOf.
  return LivePeakOf(LivePeaksOfRows(model), benchmark);
}
