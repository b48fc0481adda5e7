/*
 * Condenses a run's usage samples into two resident-set figures, joins them with the benchmark's
 * own live bytes, and turns the result into one line of text and back. LongRunFiguresOf starts
 * from the samples; the slope and the ratio are worked out independently from the same points. A
 * figure that cannot be computed stays empty and travels through the text as "-". Numbers go
 * through to_chars and from_chars, so the text does not depend on the locale.
 */
#include "framework/LongRunFigures.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <vector>

namespace {

std::string Fixed(double value, int decimals) {
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, r.ptr);
  // -0.0 reads as 0.0: no sign for a slope that rounds to nothing.
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
  return text;
}

// The whole text must be one number. from_chars stops at the first character it cannot use, so the
// test of r.ptr turns down "1.5x", and "1e3" too, because the fixed format takes no exponent.
std::optional<double> Decimal(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result r = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return value;
}

std::optional<std::int64_t> Whole(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result r = std::from_chars(text.data(), end, value);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return value;
}

}  // namespace

// Example: 500, 100 and 160 KB at 0, 60000 and 120000 ms. Half is 60000, so the first sample drops
// out; the means are 90000 ms and 130 KB, the sums 1.8e6 and 1.8e9, and 0.001 KB per ms makes 60
// KB per minute.
std::optional<double> ResidentSlopeKBPerMinute(const TUsageTimelinePoints& points) {
  if (points.empty()) return std::nullopt;
  double end = 0;
  for (const TTimelinePoint& p : points) end = std::max(end, p.Ms);
  const double half = end / 2;
  double n = 0, sumT = 0, sumR = 0;
  for (const TTimelinePoint& p : points)
    if (p.Ms >= half) {
      n += 1;
      sumT += p.Ms;
      sumR += p.ResidentKB;
    }
  if (n < 2) return std::nullopt;
  const double meanT = sumT / n, meanR = sumR / n;
  double covariance = 0, variance = 0;
  for (const TTimelinePoint& p : points)
    if (p.Ms >= half) {
      covariance += (p.Ms - meanT) * (p.ResidentKB - meanR);
      variance += (p.Ms - meanT) * (p.Ms - meanT);
    }
  // Samples that all share one time have no slope, and the division below would be by zero.
  if (variance <= 0) return std::nullopt;
  return covariance / variance * 60000.0;
}

std::optional<double> FinalToMedianResident(const TUsageTimelinePoints& points) {
  if (points.empty()) return std::nullopt;
  std::vector<double> resident;
  resident.reserve(points.size());
  for (const TTimelinePoint& p : points) resident.push_back(p.ResidentKB);
  const std::size_t middle = resident.size() / 2;
  // Only the middle rank is put in place, with nothing larger before it. For an even count the
  // other middle value is therefore the maximum of the front part: 10, 40, 20, 30 gives 30 and 20,
  // so a median of 25.
  std::nth_element(resident.begin(), resident.begin() + static_cast<std::ptrdiff_t>(middle), resident.end());
  double median = resident[middle];
  if (resident.size() % 2 == 0) {
    const double below = *std::max_element(resident.begin(), resident.begin() + static_cast<std::ptrdiff_t>(middle));
    median = (median + below) / 2;
  }
  if (median <= 0) return std::nullopt;
  // The last sample in time: samples of several threads may land out of order.
  const auto last = std::max_element(points.begin(), points.end(),
                                     [](const TTimelinePoint& a, const TTimelinePoint& b) { return a.Ms < b.Ms; });
  return last->ResidentKB / median;
}

TLongRunFigures LongRunFiguresOf(const TUsageTimelinePoints& points, const TOwnLiveBytes& live) {
  TLongRunFigures figures;
  figures.ResidentSlopeKBPerMinute = ResidentSlopeKBPerMinute(points);
  figures.FinalToMedianResident = FinalToMedianResident(points);
  figures.LiveAtEndKB = live.AtEndBytes / 1024;
  if (live.PeakBytes) figures.LivePeakKB = *live.PeakBytes / 1024;
  return figures;
}

std::string SlopeText(double kbPerMinute) { return Fixed(kbPerMinute, 1); }
std::string RatioText(double ratio) { return Fixed(ratio, 3); }

// Slope and ratio are rounded here, so parsing the line may give figures that do not compare equal
// to the originals.
std::string FormatLongRunFigures(const TLongRunFigures& f) {
  return (f.ResidentSlopeKBPerMinute ? SlopeText(*f.ResidentSlopeKBPerMinute) : "-") + " " +
         (f.FinalToMedianResident ? RatioText(*f.FinalToMedianResident) : "-") + " " + std::to_string(f.LiveAtEndKB) +
         " " + (f.LivePeakKB ? std::to_string(*f.LivePeakKB) : "-");
}

std::optional<TLongRunFigures> ParseLongRunFigures(const std::string& text) {
  std::istringstream in(text);
  std::string slope, ratio, liveEnd, livePeak, extra;
  // Exactly four fields: a fifth one refuses the line.
  if (!(in >> slope >> ratio >> liveEnd >> livePeak) || (in >> extra)) return std::nullopt;
  TLongRunFigures f;
  const std::optional<std::int64_t> end = Whole(liveEnd);
  if (!end) return std::nullopt;
  f.LiveAtEndKB = *end;
  // The condition stores the optional and tests whether it holds a value, so a slope of 0.0 is
  // accepted.
  if (slope != "-" && !(f.ResidentSlopeKBPerMinute = Decimal(slope))) return std::nullopt;
  if (ratio != "-" && !(f.FinalToMedianResident = Decimal(ratio))) return std::nullopt;
  if (livePeak != "-" && !(f.LivePeakKB = Whole(livePeak))) return std::nullopt;
  return f;
}
