// Charts as inline SVG for the HTML page: horizontal bars, box plots and lines. Every
// label is escaped text, every colour fixed by the caller; each chart is one <svg>
// element that is a well-formed XML document of its own, with a title for screen readers.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "results/ManagerColours.h"

// Text for XML and HTML: & < > " ' as references.
std::string EscapeMarkup(const std::string& text);

struct TBarSeries {
  std::string Name;
  TRgb Colour = 0;
  std::vector<double> Values;  // one per category; below 0: none
  // The 95 % interval of each value, drawn as a whisker over its bar; empty: none.
  std::vector<std::pair<double, double>> Intervals{};
};
// One group of bars per category (top to bottom), one bar per series, from 0 to
// maximum; each bar labelled with its value as valueText gives it.
std::string HorizontalBarChart(const std::string& title, const std::vector<std::string>& categories,
                               const std::vector<TBarSeries>& series, double maximum,
                               const std::vector<std::vector<std::string>>& valueTexts);

struct TBox {
  std::string Label;
  TRgb Colour = 0;
  double Min = 0, LowerQuartile = 0, Median = 0, UpperQuartile = 0, Max = 0;
  std::string Summary;  // what the box's title says: the figures as the tables show them
};
std::string BoxPlotChart(const std::string& title, const std::string& unit, const std::vector<TBox>& boxes);

struct TLineSeries {
  std::string Name;
  TRgb Colour = 0;
  std::vector<std::pair<double, double>> Points;  // x ascending
};
struct TLineAxes {
  std::string XUnit, YUnit;
  bool LogY = false;
  // Labels of the x positions 0, 1, ... in place of numbers; empty: numbers.
  std::vector<std::string> XLabels;
};
std::string LineChart(const std::string& title, const TLineAxes& axes, const std::vector<TLineSeries>& series);
