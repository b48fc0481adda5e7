/*
 * Builds one HTML page, with its style, script and charts inside, that compares memory managers
 * from one or more results files. LoadMachine gathers the scores, environment and latest rows of
 * each file; MachineSections turns them into sections in a fixed order, and the sections read
 * further side files as they are made. Blocks that depend on the memory measure are written once
 * for each measure, and the script shows one of them at a time. Files that the timeline and
 * latency sections cannot read are collected in the machine and listed by the method section,
 * which therefore has to come last.
 */
#include "results/HtmlReport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "framework/BuildNames.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/CheckOutcomes.h"
#include "results/LatencyRuns.h"
#include "results/LiveBytesFile.h"
#include "results/MachineEnvironment.h"
#include "results/ManagerColours.h"
#include "results/ManagerComparison.h"
#include "results/MemoryPerLiveByte.h"
#include "results/RunSpread.h"
#include "results/RunStatistics.h"
#include "results/ScoreNames.h"
#include "results/ScoreReports.h"
#include "results/SvgCharts.h"
#include "results/UsageTimelines.h"
#include "sysinfo/SystemInfoUnit.h"

namespace {

// The sections of a machine in page order: element id and heading.
constexpr std::pair<const char*, const char*> Sections[] = {
    {"environment", "Machine and memory managers"},
    {"scores", "Overall scores"},
    {"comparison", "Every benchmark, relative to the best"},
    {"categories", "Each category in detail"},
    {"runs", "Spread of repeated runs"},
    {"timelines", "Memory over time"},
    {"latency", "Latency ladders"},
    {"live-bytes", "Memory per live byte"},
    {"validation", "Validation outcomes"},
    {"hardening", "Hardening report"},
    {"method", "How the figures were made"},
};

}  // namespace

// Derived from Sections, so that the links of the page and the headings found by SectionTitle come
// from one table. The vector is filled while the program's static objects are initialized, so a
// static object of another source file cannot count on it being ready.
const std::vector<std::string> HtmlReportSections = [] {
  std::vector<std::string> ids;
  for (const auto& [id, title] : Sections) ids.emplace_back(id);
  return ids;
}();

namespace {

// The order here is that of the switch's buttons and of the blocks written by ByMeasure. A measure
// added here also needs its own key in MeasureKey, which gives "resident" for whatever is not
// address space.
constexpr TMemoryMeasure Measures[] = {TMemoryMeasure::AddressSpace, TMemoryMeasure::Resident};
// A timeline drawn with more samples than this keeps the highest of each stretch.
constexpr std::size_t MostChartPoints = 600;

std::string E(const std::string& text) { return EscapeMarkup(text); }

// A number for the sorting script, with a decimal point whatever the settings.
std::string SortValue(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

const char* SectionTitle(const std::string& id) {
  for (const auto& [section, title] : Sections)
    if (id == section) return title;
  // Reached when an id passed by MachineSections has no row in Sections; raising here keeps a
  // section without a heading out of the page.
  throw EQuillbarError("No section " + id);
}

const char* MeasureKey(TMemoryMeasure measure) {
  // The key ties three places together: the data-measure attribute of a block, the value of a
  // radio button and the script's comparison of the two. A block whose key matches no button would
  // be hidden at the first change of the switch.
  return measure == TMemoryMeasure::AddressSpace ? "address-space" : "resident";
}

// One machine: its results file, the score model under each measure, what lies beside it.
struct TMachine {
  std::string ResultsFile;
  std::string Id;  // the prefix of its element ids: "" alone, "m1-" among several
  std::optional<TMachineEnvironment> Environment;
  // Held by pointer, so a model keeps its address when the machine is moved into the page's
  // vector, and a reference taken to it while loading stays valid.
  std::map<TMemoryMeasure, std::unique_ptr<TScoreModel>> Models;
  // Has an entry for each measure, empty when there is nothing to resample, because ScoresBlock
  // looks it up with at(), which raises on a missing key.
  std::map<TMemoryMeasure, std::optional<TScoreResampling>> Resamplings;
  // The latest row of each benchmark and manager, whose timeline the page draws.
  std::map<std::pair<std::string, std::string>, BenchmarkResult> LatestRows;
  std::string UnreadLines;            // the results list's warning, if any
  // Filled while the timeline and latency sections are made, which is why those take the machine
  // by a reference they can change; MethodSection prints the list afterwards.
  std::vector<std::string> Unreadable;  // side files that could not be read
};

// ---- Markup helpers ----

class TPage {
 public:
  std::string Html;
  // Appends the text unchanged, so a value that is not markup has to go through E first.
  TPage& operator<<(const std::string& text) {
    Html += text;
    return *this;
  }
};

std::string Heading(int level, const std::string& text) {
  // HTML has no heading below h6. The deepest level used is 4: with several machines the sections
  // stand at level 3 and their subheadings one below.
  const std::string tag = "h" + std::to_string(std::min(level, 6));
  return "<" + tag + ">" + E(text) + "</" + tag + ">\n";
}

// The text is escaped here, so callers pass plain text; markup given to it would show up as
// visible tags. The class name is put in as it stands.
std::string Paragraph(const std::string& text, const char* cls = nullptr) {
  return std::string("<p") + (cls ? std::string(" class=\"") + cls + "\"" : "") + ">" + E(text) + "</p>\n";
}

std::string Swatch(const std::string& manager) {
  // The coloured square is hidden from screen readers because it says nothing more than the
  // manager's name, which the callers write right after it.
  return "<span class=\"swatch\" style=\"background:" + RgbHex(ManagerRgb(manager)) + "\" aria-hidden=\"true\"></span>";
}

std::string Figure(const std::string& svg, const std::string& caption) {
  // The chart goes in as finished markup, whereas the caption is plain text and is escaped.
  return "<figure>" + svg + "<figcaption>" + E(caption) + "</figcaption></figure>\n";
}

// The blocks of one figure under each measure: the chosen one shown, the other hidden
// until the switch shows it.
template <class TBlock>
std::string ByMeasure(TMemoryMeasure chosen, TBlock block) {
  // The callback runs for both measures whichever is chosen, so the switch needs no second loading
  // of the page. Without scripts the block of the chosen measure stays the visible one.
  std::string html;
  for (const TMemoryMeasure measure : Measures)
    html += std::string("<div class=\"by-measure\" data-measure=\"") + MeasureKey(measure) + "\"" +
            (measure == chosen ? "" : " hidden") + ">\n" + block(measure) + "</div>\n";
  return html;
}

// Writes only the opening tag and the heading; the caller adds the closing tag. The machine's
// prefix keeps ids unique: two files give "m1-scores" and "m2-scores", while a single file gives
// plain "scores", the form that the navigation links to.
std::string SectionOpen(const TMachine& machine, const std::string& section, int level, const std::string& title) {
  return "<section id=\"" + machine.Id + section + "\" aria-labelledby=\"" + machine.Id + section + "-h\">\n<h" +
         std::to_string(level) + " id=\"" + machine.Id + section + "-h\">" + E(title) + "</h" + std::to_string(level) +
         ">\n";
}

// ---- Loading ----

std::string LiveBytesFileOf(const TMachine& machine) {
  // The name of the live-bytes file depends on the compiler. Without an environment report the
  // compiler of this running program is assumed, so results of another compiler then find no file
  // of their own.
  return LiveBytesFileBeside(machine.ResultsFile, machine.Environment ? machine.Environment->Compiler : CompilerName);
}

TMachine LoadMachine(const std::string& file, const std::string& id, const TRegionalSettings& settings,
                     bool mayBeMissing) {
  // A missing file is an error unless the caller allows it, which HtmlReportPage does through
  // OwnResultsFile. MachineSections has texts of its own for a machine without rows.
  if (!mayBeMissing && !FileExists(file)) throw EQuillbarError("No results file " + file);
  TMachine machine;
  machine.ResultsFile = file;
  machine.Id = id;
  machine.Environment = LoadMachineEnvironment(file);
  for (const TMemoryMeasure measure : Measures) {
    auto model = std::make_unique<TScoreModel>(settings);
    // Set before either branch below calculates the scores, since the memory and combined scores
    // depend on the measure.
    model->MemoryMeasure = measure;
    // The file is read once; the other measure scores the same lines.
    if (machine.Models.empty()) {
      model->LoadResultsFile(file);
    } else {
      // Copying the lines instead of reading the file again also keeps the two measures in step: a
      // row added by another process in the meantime cannot appear under one measure and be absent
      // under the other.
      model->ResultLines = machine.Models.begin()->second->ResultLines;
      model->CalculateScores();
    }
    // Resampling needs at least one manager and only makes sense when some benchmark was run
    // repeatedly. The other branch still stores an empty value, so that there is an entry to look
    // up.
    if (!model->MMNames.empty() && HasRepeatedRuns(*model)) machine.Resamplings[measure].emplace(*model);
    else machine.Resamplings[measure] = std::nullopt;
    // Stored only after the resampling was built from it. The pointer is empty from here on, and
    // the next round finds the map filled and copies the lines from this model.
    machine.Models[measure] = std::move(model);
  }
  // The rows are read once more as single runs, because the name of a timeline file needs the time
  // of the run as well as the benchmark and the manager.
  TResultsList list(file);
  list.ReloadResults();
  machine.UnreadLines = list.UnreadLinesWarning();
  for (int r = 0; r < list.ResultCount(); ++r) {
    const BenchmarkResult& row = list.Row(r);
    // try_emplace leaves a row that is already there untouched and reports it through added, so
    // the first row of a pair is stored here and later ones are only compared below.
    const auto [kept, added] = machine.LatestRows.try_emplace({row.Benchmark, row.MemoryManager}, row);
    // Times are compared as text, which follows the clock only while they are written with the
    // year first and with fixed widths. At equal times the row further down in the file wins.
    if (!added && row.TimeRan >= kept->second.TimeRan) kept->second = row;
  }
  return machine;
}

// ---- The title ----

std::string MachineDescription(const TMachine& machine, int level) {
  std::string html;
  // Only the manager names are read from the model, so this section does not vary with the measure
  // and is written once.
  const TScoreModel& model = *machine.Models.at(TMemoryMeasure::AddressSpace);
  html += "<dl class=\"environment\">\n";
  html += "<dt>Results file</dt><dd>" + E(std::filesystem::path(machine.ResultsFile).filename().string()) + "</dd>\n";
  if (machine.Environment) {
    const TMachineEnvironment& e = *machine.Environment;
    html += "<dt>Processor</dt><dd>" + E(e.Processor) + "</dd>\n";
    html += "<dt>System</dt><dd>" + E(e.OS) + "</dd>\n";
    html += "<dt>Compiler</dt><dd>" + E(e.Compiler) + "</dd>\n";
  }
  html += "</dl>\n";
  if (!machine.Environment)
    html += Paragraph("No environment report lies beside the results file: its rows were recorded before the "
                      "report was kept, or the file was copied without it.",
                      "note");
  html += Heading(level + 1, "Memory managers");
  html += "<ul class=\"managers\">\n";
  for (const std::string& name : model.MMNames) {
    // Stays empty when there is no environment report or when the report does not name this
    // manager; the list item is then written without a library.
    std::string library;
    if (machine.Environment)
      for (const TManagerBuild& m : machine.Environment->Managers)
        if (m.Name == name) library = m.Library;
    html += "<li>" + Swatch(name) + E(name);
    if (!library.empty()) html += " <span class=\"library\">" + E(library) + "</span>";
    html += "</li>\n";
  }
  html += "</ul>\n";
  return html;
}

// ---- Scores ----

struct TScoreKind {
  // Pointers to members let one loop handle the three scores: the caption, the figure in a
  // manager's score and the matching statistic of the resampling always travel together.
  const char* Caption;
  double TMMScore::*Score;
  TScoreStatistic TScoreStatistics::*Statistic;
};
// Keep this order in step with the first three entries of ScoreNames: ScoresBlock fills the bars
// by this table but labels them from ScoreNames, so a swap here alone would put values under the
// wrong label.
constexpr TScoreKind ScoreKinds[] = {{SpeedScoreName, &TMMScore::SpeedScore, &TScoreStatistics::Speed},
                                     {MemoryScoreName, &TMMScore::MemoryScore, &TScoreStatistics::Memory},
                                     {CombinedScoreName, &TMMScore::CombinedScore, &TScoreStatistics::Combined}};

std::string ScoresBlock(const TMachine& machine, TMemoryMeasure measure) {
  const TScoreModel& model = *machine.Models.at(measure);
  const std::optional<TScoreResampling>& resampling = machine.Resamplings.at(measure);
  const TRegionalSettings& settings = model.Settings();
  std::string html;
  html += Paragraph(std::string("Memory measure: ") + MemoryMeasureName(measure) +
                    ". Each score is scaled so that the winner has 100.");
  html += "<div class=\"table-wrap\"><table class=\"sortable scores\">\n<caption>Overall scores (" +
          std::string(MemoryMeasureName(measure)) + ")</caption>\n<thead><tr><th scope=\"col\">Memory manager</th>";
  for (const TScoreKind& kind : ScoreKinds) html += std::string("<th scope=\"col\">") + kind.Caption + "</th>";
  html += "<th scope=\"col\">Benchmarks run</th></tr></thead>\n<tbody>\n";
  // The first group result is taken as the overall one, and group 0 of the resampling has to be
  // the same group. front() needs at least one group, and MachineSections calls this only when the
  // model has managers.
  const TBenchmarkGroupResult& all = model.GroupResults.front();
  for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
    html += "<tr><th scope=\"row\" data-value=\"" + E(model.MMNames[i]) + "\">" + Swatch(model.MMNames[i]) +
            E(model.MMNames[i]) + "</th>";
    for (const TScoreKind& kind : ScoreKinds) {
      const double value = all.MMScores.at(i).*kind.Score;
      // The cell sorts by a value with three decimals and shows one: 99.96 and 100 may both read
      // as 100.0 and still sort apart. The shown text follows the regional settings, which the
      // sorting script could not parse reliably.
      html += "<td data-value=\"" + SortValue(value) + "\">" + E(FormatFixed(settings, value, 1));
      if (resampling) {
        // FirstShare is a fraction, so 0.93 is written as "first in 93 %".
        const TScoreStatistic& statistic = resampling->Group(0, i).*kind.Statistic;
        html += " <span class=\"interval\">" + E(IntervalText(settings, statistic.Interval)) +
                "</span> <span class=\"share\">first in " + E(FormatFixed(settings, statistic.FirstShare * 100, 0)) +
                " %</span>";
      }
      html += "</td>";
    }
    html += "<td>" + E(RunCountText(model, all, i)) + "</td></tr>\n";
  }
  html += "</tbody></table></div>\n";
  if (resampling)
    html += Paragraph("[low\u2013high]: 95 % interval of the score over " + std::to_string(resampling->Resamples()) +
                      " resamples of the runs; first in: the share of resamples where the manager ranks first.");
  // The chart turns the table round: one series for each manager, with one value for each kind of
  // score. texts runs parallel to series and holds the same values as formatted for the reader.
  std::vector<TBarSeries> series;
  std::vector<std::vector<std::string>> texts;
  for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
    TBarSeries s{model.MMNames[i], ManagerRgb(model.MMNames[i]), {}};
    texts.emplace_back();
    for (const TScoreKind& kind : ScoreKinds) {
      s.Values.push_back(all.MMScores.at(i).*kind.Score);
      texts.back().push_back(FormatFixed(settings, s.Values.back(), 1));
      if (resampling) {
        const TInterval& interval = (resampling->Group(0, i).*kind.Statistic).Interval;
        // Without resampling Intervals stays empty, and the title then leaves out the words about
        // whiskers.
        s.Intervals.emplace_back(interval.Low, interval.High);
      }
    }
    series.push_back(std::move(s));
  }
  const std::string title = std::string("Overall scores, memory measure ") + MemoryMeasureName(measure) +
                            (resampling ? "; the whiskers span the 95 % intervals" : "");
  html += Figure(HorizontalBarChart(title, {ScoreNames[0], ScoreNames[1], ScoreNames[2]}, series, 100, texts), title);
  return html;
}

// ---- The comparison table ----

std::string ComparisonBlock(const TMachine& machine, TMemoryMeasure measure) {
  const TComparisonTable table = BuildComparisonTable(*machine.Models.at(measure));
  std::string html;
  html += Paragraph(std::string("Median of each manager's runs relative to the best of the row: 1.00 is the best, "
                                "2.00 twice the best (lower is better). Memory: peak ") +
                    MemoryMeasureName(measure) + ". The score rows compare the scores the same way.");
  html += "<div class=\"table-wrap\"><table class=\"sortable comparison\">\n<caption>Comparison, relative to the "
          "best (" +
          std::string(MemoryMeasureName(measure)) + ")</caption>\n<thead><tr><th scope=\"col\">Benchmark</th>";
  for (const std::string& mm : table.Managers)
    html += "<th scope=\"col\">" + Swatch(mm) + E(mm) + "<br>time</th><th scope=\"col\">" + Swatch(mm) + E(mm) +
            "<br>memory</th>";
  html += "</tr></thead>\n";
  // One column for the name and two for each manager, so three managers give 7. The group heading
  // has to span them all; a further column for each manager changes this sum too.
  const std::size_t columns = 1 + 2 * table.Managers.size();
  std::string group;
  bool open = false;
  for (const TComparisonRow& row : table.Rows) {
    // Each group gets its own table body, because the script sorts within one body and so keeps
    // benchmarks under their group heading. Rows of one group have to come next to each other, or
    // the group would be opened twice. The open flag covers a first row whose group is empty, like
    // the initial text.
    if (!open || row.Group != group) {
      if (open) html += "</tbody>\n";
      group = row.Group;
      open = true;
      // The script leaves a body with the class "summary" unsorted. The class is decided by the
      // first row of the group, so score rows and benchmark rows need groups of their own. The row
      // class "group" keeps the heading first when the others are sorted.
      html += std::string("<tbody") + (row.Summary ? " class=\"summary\"" : "") + ">\n<tr class=\"group\"><th colspan=\"" +
              std::to_string(columns) + "\" scope=\"rowgroup\">" + E(group) + "</th></tr>\n";
    }
    html += "<tr><th scope=\"row\" data-value=\"" + E(row.Name) + "\">" + E(row.Name) + "</th>";
    for (std::size_t mm = 0; mm < table.Managers.size(); ++mm)
      for (const TComparisonCell* cell : {&row.Time[mm], &row.Memory[mm]}) {
        // The empty data-value makes the script put such a cell last in both directions of
        // sorting; without the attribute it would sort by the words "not run".
        if (!cell->Present) {
          html += "<td class=\"none\" data-value=\"\">not run</td>";
          continue;
        }
        // The cell shows and sorts by the ratio to the best, and the figure behind it appears when
        // the pointer rests on the cell. For a score row that figure is a score and not a median.
        char median[48];
        std::snprintf(median, sizeof median, "%.1f", cell->Value);
        html += "<td class=\"s" + std::to_string(cell->Shade) + "\" data-value=\"" + FormatRelative(*cell) +
                "\" title=\"" + (row.Summary ? "Score " : "Median ") + median + "\">" + FormatRelative(*cell) + "</td>";
      }
    html += "</tr>\n";
  }
  if (open) html += "</tbody>\n";
  html += "</table></div>\n";
  return html;
}

// ---- One chart per category ----

std::string CategoriesBlock(const TMachine& machine, TMemoryMeasure measure, int level) {
  const TScoreModel& model = *machine.Models.at(measure);
  const TComparisonTable table = BuildComparisonTable(model);
  // Leads from a benchmark's name to its column in model.Scores, since the comparison table orders
  // its rows by group and need not follow the model's order.
  std::map<std::string, std::size_t> index;
  for (std::size_t k = 0; k < model.BenchmarkNames.size(); ++k) index[model.BenchmarkNames[k]] = k;
  std::vector<std::string> groups;
  // Collects each group once, in the order of the table, so that the charts follow the same order.
  // Score rows are left out, as they have no column in model.Scores and index.at would raise.
  for (const TComparisonRow& row : table.Rows)
    if (!row.Summary && std::find(groups.begin(), groups.end(), row.Group) == groups.end()) groups.push_back(row.Group);
  std::string html;
  for (const std::string& group : groups) {
    std::vector<std::string> benchmarks;
    for (const TComparisonRow& row : table.Rows)
      if (!row.Summary && row.Group == group) benchmarks.push_back(row.Name);
    std::vector<TBarSeries> series;
    std::vector<std::vector<std::string>> texts;
    for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
      TBarSeries s{model.MMNames[i], ManagerRgb(model.MMNames[i]), {}};
      texts.emplace_back();
      for (const std::string& name : benchmarks) {
        const TMMScore& score = model.Scores.at(i).at(index.at(name));
        // A benchmark without runs gets -1 and an empty text instead of 0, so that it cannot be
        // taken for a score of 0. Something has to be pushed either way, because values are
        // matched to benchmarks by position.
        s.Values.push_back(score.RunCount > 0 ? score.CombinedScore : -1);
        texts.back().push_back(score.RunCount > 0 ? FormatFixed(model.Settings(), score.CombinedScore, 1) : "");
      }
      series.push_back(std::move(s));
    }
    html += Heading(level, group);
    const std::string title = group + ": combined score of each benchmark (" + MemoryMeasureName(measure) + ")";
    html += Figure(HorizontalBarChart(title, benchmarks, series, 100, texts), title);
  }
  return html;
}

// ---- Box plots of repeated runs ----

std::string RunsSection(const TMachine& machine, int level) {
  // This section shows ticks only, which the memory measure does not change, so it is written once
  // and not through ByMeasure.
  const TScoreModel& model = *machine.Models.at(TMemoryMeasure::AddressSpace);
  const TRegionalSettings& settings = model.Settings();
  const std::vector<TRunSpread> spreads = RunSpreads(model, 2);
  if (spreads.empty()) return Paragraph("No benchmark has more than one run of the same memory manager.", "note");
  std::string html = Paragraph("MTicks of each manager's runs: the box from the lower to the upper quartile, the "
                               "line at the median, the whiskers at the fastest and the slowest run.");
  // Has no step of its own: the inner loop moves i past all the rows of one benchmark, at least
  // one each time. Rows for A, A, B give two charts, with two boxes and one. This relies on the
  // rows of a benchmark standing together; scattered ones would give it several charts.
  for (std::size_t i = 0; i < spreads.size();) {
    const std::string benchmark = spreads[i].Benchmark;
    std::vector<TBox> boxes;
    for (; i < spreads.size() && spreads[i].Benchmark == benchmark; ++i) {
      const TRunSpread& s = spreads[i];
      const TFigureSpread& t = s.Ticks;
      boxes.push_back({s.MemoryManager + " (" + std::to_string(s.Runs) + ")", ManagerRgb(s.MemoryManager), t.Min,
                       t.LowerQuartile, t.Median, t.UpperQuartile, t.Max,
                       std::to_string(s.Runs) + " runs, MTicks min/median/max = " + RunFigureText(settings, t.Min) +
                           "/" + RunFigureText(settings, t.Median) + "/" + RunFigureText(settings, t.Max)});
    }
    html += Heading(level, benchmark);
    html += Figure(BoxPlotChart(benchmark + ": MTicks of each run", "MTicks", boxes), benchmark + ": MTicks of each run");
  }
  return html;
}

// ---- Memory over time ----

bool ThreadsOrReplay(TBenchmarkCategory category) {
  // Decides which benchmarks lead the timeline section. A new category with threads or a replay
  // has to be added here, or its benchmarks are placed among the others.
  return category == bmMultiThreadRealloc || category == bmMultiThreadAllocAndFree || category == bmSingleThreadReplay ||
         category == bmMultiThreadReplay || category == bmMultiThreadCrossThreadFree || category == bmThreadScaling;
}

// At most MostChartPoints points: the highest sample of each stretch, at its time.
std::vector<std::pair<double, double>> ChartPoints(const TUsageTimelinePoints& points, TMemoryMeasure measure) {
  std::vector<std::pair<double, double>> chart;
  // Rounded up so that the limit holds: 600 samples give stretches of 1 and are all drawn, 601
  // give stretches of 2 and 301 points, 1500 give stretches of 3 and 500 points.
  const std::size_t stretch = (points.size() + MostChartPoints - 1) / MostChartPoints;
  // For no samples the stretch is 0 and the loop does not run; the step is at least 1 in any case,
  // so that the loop cannot stand still.
  for (std::size_t i = 0; i < points.size(); i += std::max<std::size_t>(1, stretch)) {
    // The highest sample stands for its stretch because an average or a fixed pick could lose a
    // short peak, the very thing the chart should show. Of equal samples the earliest is kept.
    std::size_t highest = i;
    const auto value = [&](std::size_t p) {
      return measure == TMemoryMeasure::AddressSpace ? points[p].AddressSpaceKB : points[p].ResidentKB;
    };
    for (std::size_t p = i; p < std::min(points.size(), i + stretch); ++p)
      if (value(p) > value(highest)) highest = p;
    // The point keeps the time at which the peak was sampled, not the start of the stretch, and
    // the times still rise from point to point as the samples do. The highest sample can differ
    // between the measures, so the two charts may use different times.
    chart.emplace_back(points[highest].Ms, value(highest));
  }
  return chart;
}

std::string TimelinesSection(TMachine& machine, TMemoryMeasure chosen, int level) {
  struct TRun {
    std::string Manager;
    TUsageTimelinePoints Points;
  };
  std::map<std::string, std::vector<TRun>> runs;
  for (const auto& [key, row] : machine.LatestRows) {
    // The file name holds the time of the run, so only the timeline of the latest row is looked
    // for. When that run kept none, an older timeline of the same pair is not drawn in its place.
    const std::string file = TimelineFile(machine.ResultsFile, row.Benchmark, row.MemoryManager, row.TimeRan);
    try {
      // A result without a value is passed over without a word. An error is kept for the method
      // section instead, so that one bad timeline does not stop the page.
      if (auto points = LoadTimeline(file)) runs[row.Benchmark].push_back({row.MemoryManager, std::move(*points)});
    } catch (const EQuillbarError& e) {
      machine.Unreadable.push_back(e.what());
    }
  }
  if (runs.empty())
    return Paragraph("No usage timeline lies beside the results file (rows recorded before timelines were kept "
                     "have none).",
                     "note");
  std::vector<std::string> order;
  for (const auto& [benchmark, r] : runs) order.push_back(benchmark);
  // Sorts by a pair: 0 for thread and replay benchmarks and 1 for the rest, then the position in
  // the registry. A thread benchmark at position 9 gives (0, 9) and so precedes a single-threaded
  // one at 2 with (1, 2). A name that is not registered gets (1, Length) and comes last; several
  // of those stay in alphabetical order, as the map gave them and the sort is stable.
  const auto key = [](const std::string& name) {
    const NativeInt position = TScoreModel::FindRegisteredBenchmark(name);
    const TBenchmarkClass* c = position >= 0 ? BenchmarkRegistry[position] : nullptr;
    return std::pair(c != nullptr && ThreadsOrReplay(c->GetCategory()) ? 0 : 1,
                     position < 0 ? BenchmarkRegistry.Length() : position);
  };
  std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
  std::string html = Paragraph("The latest run of each manager, sampled through its timed span; the multi-threaded "
                               "and replay benchmarks first.");
  for (const std::string& benchmark : order) {
    html += Heading(level, benchmark);
    // The timelines are loaded once and drawn for both measures, since each sample holds both
    // figures. The benchmark is a key of runs, so the [] in the callback adds nothing.
    html += ByMeasure(chosen, [&](TMemoryMeasure measure) {
      std::vector<TLineSeries> series;
      for (const TRun& run : runs[benchmark])
        series.push_back({run.Manager, ManagerRgb(run.Manager), ChartPoints(run.Points, measure)});
      const std::string unit = measure == TMemoryMeasure::AddressSpace ? "Address space (K)" : "Resident (K)";
      const std::string title = benchmark + ": " + unit + " over time";
      return Figure(LineChart(title, {"Time (ms)", unit, false, {}}, series), title);
    });
  }
  return html;
}

// ---- Latency ladders ----

std::string LatencySection(TMachine& machine, int level) {
  std::vector<std::string> unreadable;
  // Files that cannot be read are reported by name and the rest are still shown. The names are
  // added to the machine before the early return, so they are listed even when no run is left.
  const std::vector<TLatencyRun> latest = LatestLatencyRuns(LoadLatencyRuns(machine.ResultsFile, unreadable));
  for (const std::string& file : unreadable) machine.Unreadable.push_back(file + " is not a latency run");
  if (latest.empty()) return Paragraph("No latency run lies beside the results file (made with --latency).", "note");
  std::string html = Paragraph("The latest latency run of each manager: the time of single heap calls in ns at each "
                               "rank, from the fastest half to the slowest call.");
  // As in RunsSection, the inner loop moves i on to the next benchmark, so the runs of one
  // benchmark have to stand together.
  for (std::size_t i = 0; i < latest.size();) {
    const std::string benchmark = latest[i].Benchmark;
    html += Heading(level, benchmark);
    html += "<div class=\"table-wrap\"><table>\n<caption>" + E(benchmark) +
            ": call times (ns)</caption>\n<thead><tr><th scope=\"col\">Memory manager</th><th scope=\"col\">Kind</th>"
            "<th scope=\"col\">Count</th>";
    for (const char* name : LadderNames) html += std::string("<th scope=\"col\">") + name + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    std::vector<TLineSeries> series;
    for (; i < latest.size() && latest[i].Benchmark == benchmark; ++i) {
      const TLatencyRun& run = latest[i];
      for (std::size_t k = 0; k < LatencyKindCount; ++k) {
        const TLatencyLadder& ladder = run.Figures.Kinds[k];
        html += "<tr><th scope=\"row\">" + Swatch(run.MemoryManager) + E(run.MemoryManager) + "</th><td class=\"t\">" +
                LatencyKindNames[k] + "</td><td>" + std::to_string(ladder.Count) + "</td>";
        // A kind of call that never happened has no times, so a dash is shown at each rank; the
        // figures kept there would look like calls of 0 ns.
        for (const double ns : ladder.Ns) html += "<td>" + (ladder.Count == 0 ? std::string("-") : LatencyNsText(ns)) + "</td>";
        html += "</tr>\n";
      }
      // The table lists each kind of call, but the chart draws only the ladder over all calls, one
      // line for each manager. The horizontal value is the index of the rank, 0 for the first,
      // which the chart labels with LadderNames. A run without calls keeps its series, with no
      // points.
      TLineSeries line{run.MemoryManager, ManagerRgb(run.MemoryManager), {}};
      const TLatencyLadder& all = run.Figures.Of(TLatencyKind::All);
      if (all.Count > 0)
        for (std::size_t p = 0; p < all.Ns.size(); ++p) line.Points.emplace_back(static_cast<double>(p), all.Ns[p]);
      series.push_back(std::move(line));
    }
    html += "</tbody></table></div>\n";
    const std::string title = benchmark + ": every call's time at each rank (ns, logarithmic)";
    html += Figure(LineChart(title, {"Rank", "ns", true, {LadderNames.begin(), LadderNames.end()}}, series), title);
  }
  return html;
}

// ---- Memory per live byte ----

std::string LiveBytesSection(const TMachine& machine) {
  // Both ratios stand side by side in one table, so the section is written once. The model
  // supplies the results and the regional settings.
  const TScoreModel& model = *machine.Models.at(TMemoryMeasure::AddressSpace);
  const std::vector<TMemoryPerLiveByte> ratios = MemoryPerLiveBytes(model, StoredLiveBytesOf(LiveBytesFileOf(machine)));
  if (ratios.empty())
    return Paragraph("No benchmark of the results has counted live bytes beside the results file (made with "
                     "--live-bytes).",
                     "note");
  const TRegionalSettings& settings = model.Settings();
  // A ratio without a value is written as "n/a", so a live peak too small to divide by does not
  // appear as a number.
  const auto ratio = [&](const std::optional<double>& value) {
    return value ? FormatFixed(settings, *value, 2) : std::string("n/a");
  };
  std::string html = Paragraph("Median peak over the benchmark's peak live bytes: 1.00 is the floor; what lies above "
                               "it is the manager's own overhead. A live peak under 1 MB shows n/a.");
  html += "<div class=\"table-wrap\"><table class=\"sortable\">\n<caption>Memory per live byte</caption>\n<thead><tr>"
          "<th scope=\"col\">Benchmark</th><th scope=\"col\">Memory manager</th><th scope=\"col\">Runs</th><th "
          "scope=\"col\">Live peak (K)</th><th scope=\"col\">Mem/live</th><th scope=\"col\">Res/live</th></tr></thead>\n"
          "<tbody>\n";
  // The live peak is kept in bytes and shown in K: 5242880 bytes appear as 5120. The division is
  // done in floating point and rounded only when formatted.
  for (const TMemoryPerLiveByte& r : ratios)
    html += "<tr><th scope=\"row\" data-value=\"" + E(r.Benchmark) + "\">" + E(r.Benchmark) + "</th><td class=\"t\">" +
            Swatch(r.MemoryManager) + E(r.MemoryManager) + "</td><td>" + std::to_string(r.Runs) + "</td><td>" +
            E(FormatFixed(settings, static_cast<double>(r.LivePeakBytes) / 1024, 0)) + "</td><td>" +
            E(ratio(r.AddressSpace)) + "</td><td>" + E(ratio(r.Resident)) + "</td></tr>\n";
  html += "</tbody></table></div>\n";
  return html;
}

// ---- Validation and hardening ----

// make validate's own table, as it printed it.
std::string ValidationTableBlock(const std::vector<std::string>& table) {
  // No lines, no heading either: MachineSections gets an empty table for the machines after the
  // first.
  if (table.empty()) return {};
  std::string html = Paragraph("The last make validate, each list beside the outcome the README expects:");
  html += "<pre class=\"notes\">";
  for (const std::string& line : table) html += E(line) + "\n";
  return html + "</pre>\n";
}

std::string ValidationSection(const std::vector<TManagerChecks>& checks, const std::vector<std::string>& table) {
  // Points into checks, which outlives the table built here. A manager with only a hardening
  // report is left out, as its row would read "not run" throughout.
  std::vector<const TManagerChecks*> validated;
  for (const TManagerChecks& c : checks)
    if (!c.Lists.empty()) validated.push_back(&c);
  if (validated.empty())
    return Paragraph("No validation list has run beside the results file (make validate runs them all).", "note") +
           ValidationTableBlock(table);
  std::string html = "<div class=\"table-wrap\"><table class=\"texts\">\n<caption>Failed validations of each list</caption>\n<thead>"
                     "<tr><th scope=\"col\">Memory manager</th><th scope=\"col\">Normal list</th><th scope=\"col\">"
                     "Extra list</th><th scope=\"col\">Contract list</th></tr></thead>\n<tbody>\n";
  for (const TManagerChecks* c : validated) {
    html += "<tr><th scope=\"row\">" + Swatch(c->Manager) + E(c->Manager) + "</th>";
    for (const char* list : {"normal", "extra", "contract"}) {
      // Looked up by name because Lists holds only the lists that ran, so a position in it does
      // not tell which list it is.
      const auto outcome = std::find_if(c->Lists.begin(), c->Lists.end(),
                                        [&](const TValidationListOutcome& o) { return o.List == list; });
      // A list that did not run is kept apart from one that ran without failures, which has an
      // entry with an empty Failed and reads "all passed".
      if (outcome == c->Lists.end()) {
        html += "<td class=\"t none\">not run</td>";
        continue;
      }
      std::string failed;
      for (const std::string& name : outcome->Failed) failed += (failed.empty() ? "" : ", ") + name;
      // The classes s0 and s4 borrow shades of the comparison table. Style writes a rule for each
      // number below ComparisonShades, so s4 has a colour only while there are at least five.
      html += outcome->Failed.empty() ? std::string("<td class=\"t s0\">all passed</td>")
                                      : "<td class=\"t s4\">failed: " + E(failed) + "</td>";
    }
    html += "</tr>\n";
  }
  html += "</tbody></table></div>\n";
  return html + ValidationTableBlock(table);
}

// Takes the text from the first manager that has this check at this size, since not each report
// needs to hold the row. The texts are expected to agree between managers.
std::string SizeTextOf(const std::vector<const TManagerChecks*>& reported, const std::string& check, std::size_t size) {
  for (const TManagerChecks* c : reported)
    for (const THardeningRow& r : c->Hardening)
      if (r.Check == check && r.Size == size) return r.SizeText;
  return {};
}

std::string HardeningSection(const std::vector<TManagerChecks>& checks) {
  std::vector<const TManagerChecks*> reported;
  for (const TManagerChecks& c : checks)
    if (!c.Hardening.empty()) reported.push_back(&c);
  if (reported.empty())
    return Paragraph("No hardening report has run beside the results file (make hardening or make validate runs it).",
                     "note");
  // The union of all managers' rows, in the order in which they are first met. A check at two
  // sizes makes two rows, and a check that only one manager ran still gets one, with "not run" for
  // the others.
  std::vector<std::pair<std::string, std::size_t>> rows;
  for (const TManagerChecks* c : reported)
    for (const THardeningRow& r : c->Hardening)
      if (std::find(rows.begin(), rows.end(), std::pair(r.Check, r.Size)) == rows.end()) rows.emplace_back(r.Check, r.Size);
  std::string html = Paragraph("Which heap-corruption bugs each manager stops: a report, not a validation.");
  html += "<ul>\n";
  for (const TManagerChecks* c : reported)
    html += "<li>" + Swatch(c->Manager) + E(c->Manager) + ": " + E(c->HardeningSummary) + "</li>\n";
  html += "</ul>\n";
  html += "<div class=\"table-wrap\"><table class=\"texts\">\n<caption>Hardening checks</caption>\n<thead><tr><th scope=\"col\">Check"
          "</th><th scope=\"col\">Size</th>";
  for (const TManagerChecks* c : reported) html += "<th scope=\"col\">" + Swatch(c->Manager) + E(c->Manager) + "</th>";
  html += "</tr></thead>\n<tbody>\n";
  for (const auto& row : rows) {
    const std::string& check = row.first;
    const std::size_t size = row.second;
    html += "<tr><th scope=\"row\">" + E(check) + "</th><td>" + E(SizeTextOf(reported, check, size)) + "</td>";
    for (const TManagerChecks* c : reported) {
      // Matches by check and size together, the same pair that made the row above.
      const auto r = std::find_if(c->Hardening.begin(), c->Hardening.end(),
                                  [&](const THardeningRow& h) { return h.Check == check && h.Size == size; });
      if (r == c->Hardening.end()) {
        html += "<td class=\"t none\">not run</td>";
        continue;
      }
      // Stopped by the manager and not caught take the two end shades, and other outcomes, such as
      // a crash or a timeout, the one between. The words have to match those stored in Outcome; a
      // new or changed word falls into the middle shade. A measured check passes no judgement, so
      // it has no shade and shows its message instead of the word.
      const char* shade = r->Outcome == "stopped by the manager" ? "s0" : r->Outcome == "not caught" ? "s4" : "s2";
      html += std::string("<td class=\"t ") + (r->Outcome == "measured" ? "" : shade) + "\" title=\"" + E(r->Message) +
              "\">" + E(r->Outcome == "measured" ? r->Message : r->Outcome) + "</td>";
    }
    html += "</tr>\n";
  }
  html += "</tbody></table></div>\n";
  return html;
}

// ---- How the figures were made ----

std::string MethodSection(const TMachine& machine, TMemoryMeasure chosen, const std::vector<std::string>& notes) {
  const TScoreModel& model = *machine.Models.at(chosen);
  std::string html = "<ul>\n";
  // Escapes the text, so each entry is given as plain text.
  const auto item = [&](const std::string& text) { html += "<li>" + E(text) + "</li>\n"; };
  if (machine.Environment) {
    item("Address-space budget of every benchmark's process: " + machine.Environment->Budget + ".");
    item("Settle pauses: " + machine.Environment->Pauses + ".");
  } else {
    item("Budget and pauses: not known (no environment report beside the results file).");
  }
  item(std::string("Memory measure shown first: ") + MemoryMeasureName(chosen) +
       "; the switch at the top shows the other (with scripts on).");
  // In fewest, 0 means that no count has been seen yet, which works because counts of 0 are
  // skipped. Counts of 3, 0 and 5 give "3 to 5", and equal counts give a single number.
  std::int32_t fewest = 0, most = 0;
  for (const auto& manager : model.Runs)
    for (const TRunFigures& runs : manager) {
      const auto count = static_cast<std::int32_t>(runs.Ticks.size());
      // A benchmark that a manager did not run is no repeated run; counting it would pull the
      // minimum to 0. The missing ones are listed further below.
      if (count == 0) continue;
      fewest = fewest == 0 ? count : std::min(fewest, count);
      most = std::max(most, count);
    }
  item("Runs per benchmark and manager: " +
       (fewest == most ? std::to_string(most) : std::to_string(fewest) + " to " + std::to_string(most)) +
       "; every figure is the median of its runs, every interval a 95 % percentile bootstrap with a fixed seed.");
  // The default benchmarks without a row: those of every manager once, then each
  // manager's own.
  std::vector<std::vector<std::string>> missing(model.MMNames.size());
  for (NativeInt r = 0; r < BenchmarkRegistry.Length(); ++r) {
    const TBenchmarkClass* c = BenchmarkRegistry[r];
    if (!c->IsDefaultBenchmark()) continue;
    for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
      // The benchmark counts as run when the model has a column of this class and the manager has
      // at least one tick figure in it. A column alone is not enough, since another manager may
      // have brought it in.
      bool ran = false;
      for (std::size_t k = 0; k < model.BenchmarkNames.size() && !ran; ++k)
        ran = model.BenchmarkClasses[k] == c && !model.Runs[i][k].Ticks.empty();
      if (!ran) missing[i].push_back(c->GetBenchmarkName());
    }
  }
  // Starts with the first manager's list and drops what any other list lacks, leaving the names
  // common to all. Lists of A, B and B, C leave B; the loop further down then reports A for the
  // first manager and C for the second. With a single manager its whole list is common.
  std::vector<std::string> everyone = missing.empty() ? std::vector<std::string>{} : missing.front();
  for (const std::vector<std::string>& names : missing)
    std::erase_if(everyone, [&](const std::string& n) { return std::find(names.begin(), names.end(), n) == names.end(); });
  const auto listed = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return std::to_string(names.size()) + " default benchmark" + (names.size() == 1 ? "" : "s") + ": " + text;
  };
  if (!everyone.empty())
    item("No manager has a row of " + listed(everyone) + " (not run, or the run ended without a result).");
  for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
    // Removes what the shared line has already named, so that a benchmark is not listed again for
    // each manager.
    std::erase_if(missing[i], [&](const std::string& n) { return std::find(everyone.begin(), everyone.end(), n) != everyone.end(); });
    if (!missing[i].empty())
      item(model.MMNames[i] + " has no row of " + listed(missing[i]) + " (not run, or the run ended without a result).");
  }
  for (const std::string& row : model.LeftOutRows) item("Left out of the scores: " + row + ".");
  if (!machine.UnreadLines.empty()) item(machine.UnreadLines);
  // Complete only when the timeline and latency sections have been made before this one.
  for (const std::string& file : machine.Unreadable) item("Not shown: " + file + ".");
  html += "</ul>\n";
  if (!notes.empty()) {
    html += Paragraph("What the runs reported:");
    html += "<pre class=\"notes\">";
    for (const std::string& line : notes) html += E(line) + "\n";
    html += "</pre>\n";
  }
  return html;
}

// ---- A machine's sections ----

// notes and validationTable belong to the first machine: the scripts' own files.
std::string MachineSections(TMachine& machine, TMemoryMeasure chosen, const std::vector<std::string>& notes,
                            const std::vector<std::string>& validationTable, int level) {
  // Adds the closing tag that SectionOpen leaves to its caller, and takes the heading from
  // Sections, so that an id is given only once.
  const auto section = [&](const std::string& id, const std::string& body) {
    return SectionOpen(machine, id, level, SectionTitle(id)) + body + "</section>\n";
  };
  // Read once for both the validation and the hardening section. A file that is not in the
  // expected form raises and ends the whole page, unlike a timeline or a latency run, which is
  // only noted.
  const std::vector<TManagerChecks> checks = LoadCheckOutcomes(machine.ResultsFile);
  std::string html;
  // The calls follow the order of Sections, by which the navigation lists its links; moving a
  // section means changing both.
  html += section("environment", MachineDescription(machine, level));
  // The blocks below read the first group result and the scores by manager, so they are skipped
  // for a model without managers. Their sections are still written with a note, so that the links
  // to them lead somewhere.
  if (machine.Models.at(chosen)->MMNames.empty()) {
    // The checks may have run before any benchmark did.
    for (const char* id : {"scores", "comparison", "categories", "runs", "timelines", "latency", "live-bytes"})
      html += section(id, Paragraph("The results file holds no row yet: run benchmarks to compare the managers.",
                                    "note"));
  } else {
    html += section("scores", ByMeasure(chosen, [&](TMemoryMeasure m) { return ScoresBlock(machine, m); }));
    html += section("comparison", ByMeasure(chosen, [&](TMemoryMeasure m) { return ComparisonBlock(machine, m); }));
    html += section("categories",
                    ByMeasure(chosen, [&](TMemoryMeasure m) { return CategoriesBlock(machine, m, level + 1); }));
    html += section("runs", RunsSection(machine, level + 1));
    html += section("timelines", TimelinesSection(machine, chosen, level + 1));
    html += section("latency", LatencySection(machine, level + 1));
    html += section("live-bytes", LiveBytesSection(machine));
  }
  html += section("validation", ValidationSection(checks, validationTable));
  html += section("hardening", HardeningSection(checks));
  // Has to stay the last call: it lists the files that the sections above could not read.
  html += section("method", MethodSection(machine, chosen, notes));
  return html;
}

std::string MachineLabel(const TMachine& machine, std::size_t index) {
  std::string label = "Machine " + std::to_string(index + 1) + ": " +
                      std::filesystem::path(machine.ResultsFile).filename().string();
  if (machine.Environment) {
    // The processor's brand, cut to a short label on a character's boundary.
    std::string processor = machine.Environment->Processor;
    // Cuts at 60 bytes, then steps back while the byte at the cut continues a UTF-8 character,
    // that is, has 10 as its top bits. For a two-byte character at 59 and 60 the cut moves to 59
    // and drops it whole. A name of at most 60 bytes is kept and gets no ellipsis.
    std::size_t cut = std::min<std::size_t>(processor.size(), 60);
    while (cut > 0 && cut < processor.size() && (static_cast<unsigned char>(processor[cut]) & 0xC0) == 0x80) --cut;
    label += " (" + processor.substr(0, cut) + (cut < processor.size() ? "\u2026" : "") + ")";
  }
  return label;
}

// Rank 1 for the highest combined score; equal scores share a rank.
std::map<std::string, int> Ranks(const TScoreModel& model, double TMMScore::*score) {
  std::map<std::string, int> ranks;
  const TBenchmarkGroupResult& all = model.GroupResults.front();
  for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
    // Counts the managers with a strictly higher score. Scores of 100, 90, 90 and 80 give ranks 1,
    // 2, 2 and 4: equal scores share a rank and the next one is skipped. The caller picks which of
    // the scores is ranked.
    int above = 0;
    for (std::size_t j = 0; j < model.MMNames.size(); ++j)
      above += all.MMScores.at(j).*score > all.MMScores.at(i).*score;
    ranks[model.MMNames[i]] = above + 1;
  }
  return ranks;
}

std::string RanksSection(const std::vector<TMachine>& machines, TMemoryMeasure chosen) {
  // Written once for the page, so its ids carry no machine prefix; the navigation links to the
  // same HtmlRanksSection.
  std::string html = "<section id=\"" + std::string(HtmlRanksSection) + "\" aria-labelledby=\"ranks-h\">\n"
                     "<h2 id=\"ranks-h\">Ranks on each machine</h2>\n";
  html += ByMeasure(chosen, [&](TMemoryMeasure measure) {
    std::vector<std::string> managers;
    // These lists run parallel to machines: entry m of each belongs to machine m, and the table
    // below reads them by that index.
    std::vector<std::map<std::string, int>> combined, speed, memory;
    for (const TMachine& machine : machines) {
      const TScoreModel& model = *machine.Models.at(measure);
      for (const std::string& name : model.MMNames)
        if (std::find(managers.begin(), managers.end(), name) == managers.end()) managers.push_back(name);
      if (model.GroupResults.empty() || model.MMNames.empty()) {
        // A machine without rows still gets an empty map in each list. Skipping it would shift the
        // ranks of the following machines one column to the left.
        combined.emplace_back();
        speed.emplace_back();
        memory.emplace_back();
        continue;
      }
      combined.push_back(Ranks(model, &TMMScore::CombinedScore));
      speed.push_back(Ranks(model, &TMMScore::SpeedScore));
      memory.push_back(Ranks(model, &TMMScore::MemoryScore));
    }
    std::string table = Paragraph(std::string("Rank of each manager's combined score (speed, memory) on each machine, "
                                              "1 the best; memory measure ") +
                                  MemoryMeasureName(measure) + ".");
    table += "<div class=\"table-wrap\"><table class=\"sortable ranks\">\n<caption>Ranks (" +
             std::string(MemoryMeasureName(measure)) + ")</caption>\n<thead><tr><th scope=\"col\">Memory manager</th>";
    for (std::size_t m = 0; m < machines.size(); ++m)
      table += "<th scope=\"col\">Machine " + std::to_string(m + 1) + "</th>";
    table += "<th scope=\"col\">Same rank everywhere</th></tr></thead>\n<tbody>\n";
    for (const std::string& name : managers) {
      table += "<tr><th scope=\"row\" data-value=\"" + E(name) + "\">" + Swatch(name) + E(name) + "</th>";
      // Collects the distinct combined ranks; speed and memory ranks do not count here. Ranks 1
      // and 1 give "yes", 1 and 2 give "no", and a machine on which the manager did not run gives
      // "no" as well.
      std::set<int> seen;
      bool everywhere = true;
      for (std::size_t m = 0; m < machines.size(); ++m) {
        const auto c = combined[m].find(name);
        if (c == combined[m].end()) {
          table += "<td class=\"none\" data-value=\"\">not run</td>";
          everywhere = false;
          continue;
        }
        seen.insert(c->second);
        // at() finds the name in the other two maps because Ranks fills all three from the same
        // list of managers. The cell sorts by the combined rank alone.
        table += "<td data-value=\"" + std::to_string(c->second) + "\">" + std::to_string(c->second) +
                 " <span class=\"share\">(" + std::to_string(speed[m].at(name)) + ", " +
                 std::to_string(memory[m].at(name)) + ")</span></td>";
      }
      table += std::string("<td>") + (everywhere && seen.size() == 1 ? "yes" : "no") + "</td></tr>\n";
    }
    table += "</tbody></table></div>\n";
    return table;
  });
  html += "</section>\n";
  return html;
}

// ---- The page's own style and script ----

std::string Style() {
  // The selectors match the class names and ids written by the functions above, so a name changed
  // there has to be changed here too. The print rules leave out the navigation and the switch,
  // which do nothing on paper, and keep tables and charts from breaking across pages.
  std::string css = R"(
body{font:15px/1.45 system-ui,sans-serif;color:#111;background:#fff;margin:0 auto;max-width:1160px;padding:0 12px}
h1{font-size:1.6em;margin:.6em 0 .2em}h2{border-bottom:2px solid #ccc;padding-bottom:2px;margin-top:1.6em}
.note{color:#555;font-style:italic}
.table-wrap{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;margin:.5em 0;font-variant-numeric:tabular-nums}
caption{text-align:left;font-weight:600;padding:2px 0}
th,td{border:1px solid #bbb;padding:2px 6px;text-align:right;white-space:nowrap}
th[scope=row],th[scope=rowgroup],thead th:first-child,td.t,table.texts th{text-align:left}
td.t{white-space:normal;min-width:8em}
tr.group th{background:#eee}
tbody.summary td,tbody.summary th{font-weight:700}
td.none{color:#777}
thead button{font:inherit;font-weight:700;background:none;border:0;padding:0;cursor:pointer;text-align:inherit}
th[aria-sort=ascending] button::after{content:" \25B2"}th[aria-sort=descending] button::after{content:" \25BC"}
.swatch{display:inline-block;width:.8em;height:.8em;margin-right:.3em;border:1px solid #333;vertical-align:baseline}
.interval,.share{color:#444;font-size:.9em}
.library{font-family:monospace;font-size:.9em;color:#333}
pre.notes{white-space:pre-wrap;background:#f6f6f6;padding:4px 8px}
dl.environment{display:grid;grid-template-columns:max-content 1fr;gap:2px 12px}dl.environment dt{font-weight:600}
dl.environment dd{margin:0;overflow-wrap:anywhere}
figure{margin:.6em 0}figcaption{font-size:.9em;color:#444}
svg.chart{max-width:100%;height:auto;font:11px system-ui,sans-serif}
svg.chart .grid{stroke:#ddd}svg.chart .axis{stroke:#333}svg.chart .whisker{stroke:#333}
svg.chart .median{stroke:#000;stroke-width:2}svg.chart .value{fill:#222}
#measure-switch{border:1px solid #bbb;padding:4px 8px;margin:.5em 0}
nav ul{display:flex;flex-wrap:wrap;gap:4px 14px;padding:0;list-style:none}
@media (max-width:480px){body{font-size:14px;padding:0 6px}h1{font-size:1.3em}}
@media print{nav,#measure-switch{display:none}body{max-width:none;font-size:10pt}
figure,table,svg.chart,section>h2,section>h3{break-inside:avoid;page-break-inside:avoid}h2,h3{break-after:avoid}
.table-wrap{overflow:visible}th,td{white-space:normal}@page{size:auto;margin:12mm}}
)";
  // The shade classes are generated, so that they follow the number and the colours of the
  // comparison shades.
  for (int shade = 0; shade < ComparisonShades; ++shade)
    css += "td.s" + std::to_string(shade) + "{background:" + RgbHex(ComparisonShadeRgb(shade)) + ";color:#000}\n";
  return css;
}

// Sorting: a header's button sorts the rows of each body of its table (the group
// heading stays first, the score rows' body stays as it is); the switch shows the
// blocks of one memory measure.
constexpr const char* Script = R"(
(function () {
  var choice = document.getElementById('measure-switch');
  choice.hidden = false;
  choice.addEventListener('change', function (event) {
    document.querySelectorAll('.by-measure').forEach(function (block) {
      block.hidden = block.getAttribute('data-measure') !== event.target.value;
    });
  });
  function key(row, column) {
    var cell = row.cells[column];
    var text = cell ? cell.getAttribute('data-value') : null;
    if (text === null) text = cell ? cell.textContent : '';
    var number = parseFloat(text);
    return { empty: text === '', number: isNaN(number) ? null : number, text: text };
  }
  function compare(a, b) {
    if (a.empty !== b.empty) return a.empty ? 1 : -1;
    if (a.number !== null && b.number !== null) return a.number - b.number;
    return a.text.localeCompare(b.text);
  }
  document.querySelectorAll('table.sortable').forEach(function (table) {
    var headers = table.tHead.rows[0].cells;
    Array.prototype.forEach.call(headers, function (header, column) {
      var button = document.createElement('button');
      button.type = 'button';
      while (header.firstChild) button.appendChild(header.firstChild);
      header.appendChild(button);
      button.addEventListener('click', function () {
        var ascending = header.getAttribute('aria-sort') !== 'ascending';
        Array.prototype.forEach.call(headers, function (h) { h.removeAttribute('aria-sort'); });
        header.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
        Array.prototype.forEach.call(table.tBodies, function (body) {
          if (body.classList.contains('summary')) return;
          var rows = Array.prototype.filter.call(body.rows, function (r) { return !r.classList.contains('group'); });
          rows.sort(function (a, b) {
            var order = compare(key(a, column), key(b, column));
            return ascending || key(a, column).empty || key(b, column).empty ? order : -order;
          });
          rows.forEach(function (r) { body.appendChild(r); });
        });
      });
    });
  });
})();
)";

}  // namespace

std::string HtmlReportPage(const THtmlReportInput& input, const TRegionalSettings& settings, const TLocalTime& now) {
  // The title, the navigation and the ranks all need a machine, so an empty list is refused before
  // anything is built.
  if (input.ResultsFiles.empty()) throw EQuillbarError("The page needs at least one results file");
  std::vector<TMachine> machines;
  // Decides the layout: several files get prefixed ids, a ranks section, an article for each
  // machine and headings one level deeper, while a single file gets none of these.
  const bool several = input.ResultsFiles.size() > 1;
  for (std::size_t m = 0; m < input.ResultsFiles.size(); ++m)
    machines.push_back(LoadMachine(input.ResultsFiles[m], several ? "m" + std::to_string(m + 1) + "-" : "", settings,
                                   input.OwnResultsFile));
  // Formatted once and used in both the title and the footer. The time comes from the caller, so
  // the page itself does not read the clock.
  const std::string date = FormatDateTime(settings, "d mmm yyyy hh:nn", now);
  std::string machineText;
  for (std::size_t m = 0; m < machines.size(); ++m) {
    const TMachine& machine = machines[m];
    // A machine is named by its processor, or by the name of its results file when no environment
    // report is there.
    machineText += (m == 0 ? "" : "; ") + (machine.Environment ? machine.Environment->Processor
                                                                : std::filesystem::path(machine.ResultsFile).filename().string());
  }
  const std::string title = "Quillbar V&U: memory managers compared, " + date;
  TPage page;
  page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       << "<title>" << E(title) << "</title>\n<style>" << Style() << "</style>\n</head>\n<body>\n";
  page << "<header>\n<h1>" << E(title) << "</h1>\n"
       << Paragraph((several ? "Machines: " : "Machine: ") + machineText) << "</header>\n";
  page << "<nav aria-label=\"Sections\"><ul>\n";
  if (several) {
    // With several machines the links lead to the ranks and to each article, "m1", "m2" and so on;
    // the sections inside have ids such as "m1-scores", which cannot clash with these.
    page << "<li><a href=\"#" << HtmlRanksSection << "\">Ranks on each machine</a></li>\n";
    for (std::size_t m = 0; m < machines.size(); ++m)
      page << "<li><a href=\"#m" << std::to_string(m + 1) << "\">" << E(MachineLabel(machines[m], m)) << "</a></li>\n";
  } else {
    // With a single machine the prefix is empty, so the plain section ids are valid targets.
    for (const std::string& section : HtmlReportSections)
      page << "<li><a href=\"#" << section << "\">" << SectionTitle(section) << "</a></li>\n";
  }
  page << "</ul></nav>\n";
  // Hidden until the script shows it, because without scripts the buttons would do nothing. The
  // button checked at first is that of input.Measure, the same measure whose blocks ByMeasure
  // leaves visible.
  page << "<fieldset id=\"measure-switch\" hidden><legend>Memory measure</legend>\n";
  for (const TMemoryMeasure measure : Measures)
    page << "<label><input type=\"radio\" name=\"measure\" value=\"" << MeasureKey(measure) << "\""
         << (measure == input.Measure ? " checked" : "") << "> " << MemoryMeasureName(measure) << "</label>\n";
  page << "</fieldset>\n<main>\n";
  if (several) page << RanksSection(machines, input.Measure);
  for (std::size_t m = 0; m < machines.size(); ++m) {
    if (several)
      page << "<article class=\"machine\" id=\"m" << std::to_string(m + 1) << "\" aria-label=\""
           << E(MachineLabel(machines[m], m)) << "\">\n<h2>" << E(MachineLabel(machines[m], m)) << "</h2>\n";
    // The notes and the validation table come from one set of runs, so they are shown with the
    // first machine only and not repeated for the others.
    const bool first = m == 0;
    // Inside an article the machine's label is the h2, so its sections start at h3; alone they
    // stand directly below the h1.
    page << MachineSections(machines[m], input.Measure, first ? input.Notes : std::vector<std::string>{},
                            first ? input.ValidationTable : std::vector<std::string>{}, several ? 3 : 2);
    if (several) page << "</article>\n";
  }
  // The script stands at the end of the body because it runs as soon as it is read and looks up
  // the switch and the tables, which have to exist by then.
  page << "</main>\n<footer>" << Paragraph("Made by Quillbar V&U " + ProgramVersion() + " on " + date + ".")
       << "</footer>\n<script>" << Script << "</script>\n</body>\n</html>\n";
  return page.Html;
}

void WriteHtmlReport(const THtmlReportInput& input, const std::string& fileName) {
  // The page is built in full before the file is touched, so an error while loading or building
  // leaves an earlier report as it was.
  ReplaceFileAtomically(fileName, HtmlReportPage(input, UserRegionalSettings(), LocalNow()));
}
