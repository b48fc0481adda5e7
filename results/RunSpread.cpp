/*
 * Condenses the repeated runs of each benchmark and manager into order statistics and writes them
 * as a text table, as JSON or as extra report columns. RunSpreads walks the run grid of a
 * calculated score model and calls SpreadOf for the ticks and the memory of each pair with enough
 * runs; the table and the JSON are both built from its list. RunSpreadColumns looks up a single
 * pair directly and applies the same minimum of two runs. Text output follows the model's regional
 * settings.
 */
#include "results/RunSpread.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "results/RegionalSettings.h"

// ---- Order statistics ----

namespace {

// Quantile q of sorted values, interpolating linearly between neighbours.
double Quantile(const std::vector<std::int32_t>& sorted, double q) {
  // The values must not be empty: size() is unsigned, so size() - 1 would wrap around. With {100,
  // 110, 130, 200} and q = 0.25 the position is 0.75, which lies between 100 and 110 and gives
  // 107.5.
  const double position = q * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(std::floor(position));
  // Keeps the upper neighbour inside the vector when below is already the last index, as with a
  // single value.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double fraction = position - static_cast<double>(below);
  // The conversion to double comes before the subtraction, so two distant int32 values cannot
  // overflow.
  return sorted[below] + fraction * (static_cast<double>(sorted[above]) - sorted[below]);
}

}  // namespace

// Takes its own copy of the values, so sorting leaves the caller's runs in their file order.
TFigureSpread SpreadOf(std::vector<std::int32_t> values) {
  TFigureSpread spread;
  // No values give a spread of all zeros, which is not noisy.
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  spread.Min = values.front();
  spread.LowerQuartile = Quantile(values, 0.25);
  spread.Median = Quantile(values, 0.5);
  spread.UpperQuartile = Quantile(values, 0.75);
  spread.Max = values.back();
  // Runs from 100 to 120 give 0.2. The guard avoids a division by zero.
  spread.Spread = spread.Min > 0 ? spread.Max / spread.Min - 1 : 0;
  return spread;
}

// The outer loop runs over benchmarks although Runs is indexed by manager first; this gives the
// entries their order by benchmark.
std::vector<TRunSpread> RunSpreads(const TScoreModel& model, int minimumRuns) {
  std::vector<TRunSpread> spreads;
  for (std::size_t k = 0; k < model.BenchmarkNames.size(); ++k)
    for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
      const TRunFigures& runs = model.Runs.at(i).at(k);
      const int count = static_cast<int>(runs.Ticks.size());
      // The separate test for 0 keeps pairs without runs out even when minimumRuns is 0 or
      // negative.
      if (count < minimumRuns || count == 0) continue;
      spreads.push_back({model.BenchmarkNames[k], model.MMNames[i], count, SpreadOf(runs.Ticks),
                         SpreadOf(runs.Memory)});
    }
  return spreads;
}

// ---- Text ----

namespace {

// Longer text is returned whole, not cut, so an overlong name shifts the rest of its row to the
// right.
std::string Padded(const std::string& text, std::size_t width) {
  return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// Whole figures without decimals; a median between two runs keeps its half.
std::string Figure(const TRegionalSettings& settings, double value, int width) {
  const bool whole = value == std::floor(value);
  return FormatFixed(settings, value, whole ? 0 : 1, width);
}

std::string Percent(const TRegionalSettings& settings, const TFigureSpread& figure) {
  return FormatFixed(settings, figure.Spread * 100, 1) + " %" + (figure.Noisy() ? " *" : "");
}

// The spread is padded to 9 characters so that a trailing " *" does not move the columns after it:
// "12.3 % *" takes 8.
std::string FigureColumns(const TRegionalSettings& settings, const TFigureSpread& figure, int width) {
  return Figure(settings, figure.Min, width) + " " + Figure(settings, figure.Median, width) + " " +
         Figure(settings, figure.Max, width) + " " + Padded(Percent(settings, figure), 9);
}

}  // namespace

// The widths here have to match between the heading and the rows: 46 for the benchmark and 16 for
// the manager, then 7 for each ticks figure and 8 for each memory figure.
std::vector<std::string> RunSpreadTable(const TScoreModel& model) {
  const std::vector<TRunSpread> spreads = RunSpreads(model);
  std::vector<std::string> lines;
  if (spreads.empty()) return lines;
  const TRegionalSettings& settings = model.Settings();
  lines.push_back("Spread of repeated runs (min, median, max; spread = max / min - 1):");
  lines.push_back(Padded("Benchmark", 46) + Padded("Memory Manager", 16) + "Runs" + "  MTicks:   min  median     max  spread" +
                  "     Mem (K):     min   median      max  spread");
  for (const TRunSpread& spread : spreads)
    lines.push_back(Padded(spread.Benchmark, 46) + Padded(spread.MemoryManager, 16) +
                    FormatFixed(settings, spread.Runs, 0, 4) + "        " + FigureColumns(settings, spread.Ticks, 7) +
                    "       " + FigureColumns(settings, spread.Memory, 8));
  // The explanation of the star ends every table that has rows, even when no figure is marked.
  lines.push_back("* spread above " + FormatFixed(settings, NoisySpread * 100, 0) +
                  " %: the figure is noisy, compare it with care");
  return lines;
}

// The indexes are those of the model's name lists, manager first; at() raises std::out_of_range
// for an index outside the grid.
std::string RunSpreadColumns(const TScoreModel& model, std::size_t mm, std::size_t benchmark) {
  const TRunFigures& runs = model.Runs.at(mm).at(benchmark);
  if (runs.Ticks.size() < 2) return {};
  const TRegionalSettings& settings = model.Settings();
  const auto columns = [&settings](const char* name, const TFigureSpread& figure) {
    return std::string(", ") + name + " min/median/max = " + Figure(settings, figure.Min, 0) + "/" +
           Figure(settings, figure.Median, 0) + "/" + Figure(settings, figure.Max, 0) + " (spread " +
           Percent(settings, figure) + ")";
  };
  return ", Runs = " + std::to_string(runs.Ticks.size()) + columns("MTicks", SpreadOf(runs.Ticks)) +
         columns("Mem", SpreadOf(runs.Memory));
}

// ---- JSON ----

namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i) {
  const auto byte = [&text](std::size_t j) { return static_cast<unsigned char>(text[j]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  // These limits apply to the second byte only; later bytes may take the full continuation range
  // 0x80 to 0xBF.
  unsigned char low = 0x80, high = 0xBF;
  // 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF are continuation bytes, so
  // neither is accepted as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0 a smaller second byte would be an overlong form; after 0xED a larger one would
    // encode a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // The same for four bytes: below 0x90 after 0xF0 is overlong, and above 0x8F after 0xF4 lies
    // beyond U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else
    return 0;
  // Must come before the reads below, which would otherwise run past the end of a sequence cut
  // short.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t j = 2; j < length; ++j)
    if (byte(i + j) < 0x80 || byte(i + j) > 0xBF) return 0;
  return length;
}

// A JSON string; bytes that are not UTF-8 become U+FFFD, so the document stays valid.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // The loop has no step of its own: the multi-byte branch advances by a whole sequence and
  // continues, the others by one byte.
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else if (c >= 0x80) {
      const std::size_t length = Utf8SequenceLength(text, i);
      // Only one byte is skipped, so reading resumes at the next possible lead. The bytes E2 82 41
      // become two replacement characters and then "A".
      if (length == 0) {
        out += "\\ufffd";
        ++i;
        continue;
      }
      out.append(text, i, length);
      i += length;
      continue;
    } else
      out += static_cast<char>(c);
    ++i;
  }
  return out + "\"";
}

std::string JsonNumber(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

std::string JsonFigure(const TFigureSpread& figure) {
  return "{\"min\": " + JsonNumber(figure.Min) + ", \"q1\": " + JsonNumber(figure.LowerQuartile) +
         ", \"median\": " + JsonNumber(figure.Median) + ", \"q3\": " + JsonNumber(figure.UpperQuartile) +
         ", \"max\": " + JsonNumber(figure.Max) + ", \"spread\": " + JsonNumber(figure.Spread) +
         ", \"noisy\": " + (figure.Noisy() ? "true" : "false") + "}";
}

}  // namespace

std::string RunSpreadJson(const TScoreModel& model) {
  std::string json = "[";
  const std::vector<TRunSpread> spreads = RunSpreads(model);
  for (std::size_t n = 0; n < spreads.size(); ++n) {
    const TRunSpread& spread = spreads[n];
    // The separator goes before each object, so no comma follows the last one, which JSON would
    // not allow.
    json += n == 0 ? "\n" : ",\n";
    json += "  {\"benchmark\": " + JsonString(spread.Benchmark) +
            ", \"memoryManager\": " + JsonString(spread.MemoryManager) + ", \"runs\": " +
            std::to_string(spread.Runs) + ", \"mticks\": " + JsonFigure(spread.Ticks) +
            ", \"memoryKB\": " + JsonFigure(spread.Memory) + "}";
  }
  // With no spreads the document is an empty array on one line, "[]".
  return json + (spreads.empty() ? "]\n" : "\n]\n");
}
