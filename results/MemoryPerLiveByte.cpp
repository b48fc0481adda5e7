/*
 * Divides the median peaks of each benchmark and manager by the benchmark's peak live bytes and
 * prints the ratios as a table. The live bytes come from the caller's function first and from the
 * rows second; a pair with neither is left out. A live peak that is too small keeps its entry but
 * gets no ratios.
 */
#include "results/MemoryPerLiveByte.h"

#include "results/LongRuns.h"
#include "results/RegionalSettings.h"
#include "results/RunCosts.h"

std::vector<TMemoryPerLiveByte> MemoryPerLiveBytes(const TScoreModel& model, const TLiveBytesOf& liveOf) {
  constexpr std::size_t PeakField = 3, ResidentField = 5;
  std::vector<TMemoryPerLiveByte> ratios;
  // Collected once before the loop, so that the fallback is a lookup and not a pass over the rows
  // for every pair.
  const TRowLivePeaks rowPeaks = LivePeaksOfRows(model);
  for (const TFieldMedians& pair : FieldMedians(model, {PeakField, ResidentField})) {
    // A benchmark that counts its own live bytes (the large heap) has them in its rows.
    std::optional<TLiveBytes> live = liveOf ? liveOf(pair.Benchmark) : std::nullopt;
    if (!live) live = LivePeakOf(rowPeaks, pair.Benchmark);
    if (!live) continue;
    TMemoryPerLiveByte ratio{pair.Benchmark, pair.MemoryManager, pair.Runs, live->PeakBytes, {}, {}};
    if (live->PeakBytes >= SmallestLivePeakBytes) {
      const double bytes = static_cast<double>(live->PeakBytes);
      // The medians are in KB and the live peak in bytes, hence the 1024: 3072 KB over 2 MiB gives
      // 1.50. The indexes 0 and 1 follow the order of the fields asked for above.
      ratio.AddressSpace = pair.Medians[0] * 1024 / bytes;
      ratio.Resident = pair.Medians[1] * 1024 / bytes;
    }
    ratios.push_back(std::move(ratio));
  }
  return ratios;
}

std::vector<std::string> MemoryPerLiveByteTable(const TScoreModel& model,
                                                const std::vector<TMemoryPerLiveByte>& ratios) {
  std::vector<std::string> lines;
  if (ratios.empty()) return lines;
  const TRegionalSettings& settings = model.Settings();
  const auto ratio = [&settings](const std::optional<double>& value) {
    // The text is ten characters wide, like the width given to FormatFixed, to keep the columns
    // aligned.
    return value ? FormatFixed(settings, *value, 2, 10) : std::string("       n/a");
  };
  lines.push_back("Memory per live byte (median peak / peak live bytes; 1.00 is the floor):");
  lines.push_back(PaddedColumn("Benchmark", 46) + PaddedColumn("Memory Manager", 16) + "Runs   Live peak (K)   Mem/live   Res/live");
  for (const TMemoryPerLiveByte& r : ratios)
    lines.push_back(PaddedColumn(r.Benchmark, 46) + PaddedColumn(r.MemoryManager, 16) + FormatFixed(settings, r.Runs, 0, 4) +
                    FormatFixed(settings, static_cast<double>(r.LivePeakBytes) / 1024, 0, 16) + " " +
                    ratio(r.AddressSpace) + " " + ratio(r.Resident));
  return lines;
}
