// The comparison page: one self-contained HTML file made from one or several results
// files (one per machine) and the files beside each: the environment report, usage
// timelines, latency runs, live bytes and the kept check outcomes. Styles and a little
// script are inline, every chart is inline SVG, nothing refers to another file or host,
// and the page reads with scripts off (the script only sorts tables and switches the
// memory measure).
#pragma once
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "results/RegionalSettings.h"
#include "results/ScoreModel.h"

struct THtmlReportInput {
  std::vector<std::string> ResultsFiles;  // one per machine, at least one
  // The program's own results file, which need not exist yet (the checks may run
  // first); a file named by the user must exist.
  bool OwnResultsFile = false;
  TMemoryMeasure Measure = TMemoryMeasure::AddressSpace;  // shown first
  // What the run commands told about the runs (the benchmarks that ended without a
  // result and why), shown under how the figures were made.
  std::vector<std::string> Notes;
  // make validate's table: each list's failures set beside the outcomes the README expects.
  std::vector<std::string> ValidationTable;
};

// The sections of a machine, in page order; the page's element ids ("m2-scores" for the
// second of several machines). A section without figures says why.
extern const std::vector<std::string> HtmlReportSections;
// The section that compares the machines' ranks, on a page of several machines.
constexpr const char* HtmlRanksSection = "ranks";

// The page. Raises EQuillbarError naming a results file that does not exist or a file
// beside it that cannot be read as what it should be.
std::string HtmlReportPage(const THtmlReportInput& input, const TRegionalSettings& settings, const TLocalTime& now);

// Writes the page with the user's settings and the current time, replacing the file whole.
void WriteHtmlReport(const THtmlReportInput& input, const std::string& fileName);
