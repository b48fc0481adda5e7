/*
 * Turns figures into SVG text by joining strings: the three chart functions collect their shapes
 * in a body, scaling values to a canvas 720 units wide. In SVG y grows downward, so the box and
 * line charts subtract a scaled value from the plot's bottom edge. Shapes are painted in the order
 * they are appended, which puts grid lines under the data. The bar and line charts add their
 * legend last, because the rows it needs decide the height that Open writes into the tag in front
 * of the finished body.
 */
#include "results/SvgCharts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Rounds to one decimal, for coordinates and as the fallback text of a bar's value: 12.34 gives
// 12.3.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// "1.5k", "20", "0.25": an axis label.
std::string AxisLabel(double value) {
  // Shortening starts at 10000: 5000 stays 5000, 20000 becomes 20k and 2500000 becomes 2.5M. The
  // size is judged without the sign, which the label keeps.
  char text[32];
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e6) std::snprintf(text, sizeof text, "%gM", value / 1e6);
  else if (magnitude >= 1e4) std::snprintf(text, sizeof text, "%gk", value / 1e3);
  else std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A round step that divides 0..maximum into at most about five parts.
double NiceStep(double maximum) {
  // log10 needs a positive number, so an empty range gets the step 1.
  if (maximum <= 0) return 1;
  const double raw = maximum / 5;
  // The power of ten at or below the raw step; the factors then round up. For 105, raw is 21 and
  // power 10: 10 and 20 are too small, so the step is 25, which gives lines at 0, 25, 50, 75 and
  // 100.
  const double power = std::pow(10, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (raw <= m * power) return m * power;
  return 10 * power;
}

// The element is left open: the caller appends the body and the closing tag. There is a width but
// no height attribute, so the viewBox sets the proportions.
std::string Open(const std::string& title, int width, int height) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" width=\"" + std::to_string(width) + "\" role=\"img\"><title>" +
         EscapeMarkup(title) + "</title>";
}

// The text is escaped here, so callers pass it raw. extra goes into the tag as it is and must
// bring its own leading blank and quotes.
std::string Text(double x, double y, const std::string& text, const char* anchor = "start",
                 const char* extra = "") {
  return "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" text-anchor=\"" + anchor + "\"" + extra + ">" +
         EscapeMarkup(text) + "</text>";
}

std::string Line(double x1, double y1, double x2, double y2, const char* cls) {
  return "<line class=\"" + std::string(cls) + "\" x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" +
         Number(x2) + "\" y2=\"" + Number(y2) + "\"/>";
}

// The legend: a swatch and a name per series, in rows under the plot from y on.
std::string Legend(const std::vector<std::pair<std::string, TRgb>>& entries, double x, double y, int width,
                   int& height) {
  std::string svg;
  double left = x, top = y;
  for (const auto& [name, colour] : entries) {
    // Text cannot be measured here, so the room is estimated from the name's bytes: 24 for swatch
    // and gaps plus 7 a byte, or 94 for ten letters.
    const double room = 24 + 7.0 * static_cast<double>(name.size());
    // width is the right edge, not a length from x. The second condition keeps a name too long for
    // any row at the start of its row instead of adding empty rows before it.
    if (left + room > width && left > x) {
      left = x;
      top += 18;
    }
    svg += "<rect x=\"" + Number(left) + "\" y=\"" + Number(top - 10) + "\" width=\"12\" height=\"12\" fill=\"" +
           RgbHex(colour) + "\"/>";
    svg += Text(left + 16, top, name);
    left += room;
  }
  // Handed back to the caller as the lower edge of the last row, measured from the top of the
  // chart.
  height = static_cast<int>(top + 12);
  return svg;
}

}  // namespace

std::string EscapeMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the '&' of a reference just written is not escaped again. Bytes of
  // multi-byte UTF-8 characters match none of the cases and are copied unchanged.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HorizontalBarChart(const std::string& title, const std::vector<std::string>& categories,
                               const std::vector<TBarSeries>& series, double maximum,
                               const std::vector<std::vector<std::string>>& valueTexts) {
  constexpr int Width = 720, Bar = 14, Gap = 10, Top = 10;
  std::size_t longest = 0;
  for (const std::string& c : categories) longest = std::max(longest, c.size());
  // The label column is estimated from the longest category in bytes: 20 bytes give 12 + 130 =
  // 142, and 300 is the limit. The plot then gets 720 - 142 - 70 = 508 units, the 70 being room
  // for value texts to the right of the longest bars.
  const double labelWidth = std::min(300.0, 12 + 6.5 * static_cast<double>(longest));
  const double plotLeft = labelWidth, plotWidth = Width - labelWidth - 70;
  // Three series make a group 3 * 14 + 10 = 52 units high.
  const double groupHeight = static_cast<double>(series.size()) * Bar + Gap;
  const double plotHeight = static_cast<double>(categories.size()) * groupHeight;
  if (maximum <= 0) maximum = 1;
  std::string body;
  const double step = NiceStep(maximum);
  // The slack lets the line at maximum appear when repeated addition lands slightly above it; min
  // holds that line inside the plot.
  for (double v = 0; v <= maximum + step / 2; v += step) {
    const double x = plotLeft + plotWidth * std::min(v, maximum) / maximum;
    body += Line(x, Top, x, Top + plotHeight, "grid");
    body += Text(x, Top + plotHeight + 14, AxisLabel(v), "middle");
  }
  for (std::size_t c = 0; c < categories.size(); ++c) {
    const double top = Top + static_cast<double>(c) * groupHeight;
    body += Text(plotLeft - 6, top + groupHeight / 2 + 2, categories[c], "end");
    for (std::size_t s = 0; s < series.size(); ++s) {
      // A series shorter than the category list counts as having no value there. The skipped bar's
      // slot stays empty, so the other series keep their places in the group.
      const double value = c < series[s].Values.size() ? series[s].Values[c] : -1;
      if (value < 0) continue;
      const double y = top + static_cast<double>(s) * Bar;
      const std::string text = s < valueTexts.size() && c < valueTexts[s].size() ? valueTexts[s][c] : Number(value);
      // A value above maximum is cut at the plot's edge while its text still gives the full
      // figure. The least width of 0.5 keeps a bar for 0 visible. With maximum 100 and a plot of
      // 508 units, 50 gives a width of 254.
      body += "<rect x=\"" + Number(plotLeft) + "\" y=\"" + Number(y) + "\" width=\"" +
              Number(std::max(0.5, plotWidth * std::min(value, maximum) / maximum)) + "\" height=\"" +
              std::to_string(Bar - 2) + "\" fill=\"" + RgbHex(series[s].Colour) + "\"><title>" +
              EscapeMarkup(series[s].Name + ", " + categories[c] + ": " + text) + "</title></rect>";
      // Clamped at both ends, so an interval reaching below 0 or above maximum does not draw its
      // whisker outside the plot.
      const auto at = [&](double v) { return plotLeft + plotWidth * std::clamp(v, 0.0, maximum) / maximum; };
      double labelAt = at(value);
      if (c < series[s].Intervals.size()) {
        const auto [low, high] = series[s].Intervals[c];
        body += Line(at(low), y + (Bar - 2) / 2.0, at(high), y + (Bar - 2) / 2.0, "whisker");
        body += Line(at(low), y + 2, at(low), y + Bar - 4, "whisker");
        body += Line(at(high), y + 2, at(high), y + Bar - 4, "whisker");
        // The value text moves right of the whisker's upper end, which would otherwise run through
        // it.
        labelAt = std::max(labelAt, at(high));
      }
      body += Text(labelAt + 4, y + Bar - 4, text, "start", " class=\"value\"");
    }
  }
  body += Line(plotLeft, Top, plotLeft, Top + plotHeight, "axis");
  std::vector<std::pair<std::string, TRgb>> entries;
  for (const TBarSeries& s : series) entries.emplace_back(s.Name, s.Colour);
  int height = 0;
  // The legend's first baseline lies 36 below the plot, clear of the axis labels at 14. height is
  // set by this call and must be read after it.
  body += Legend(entries, 10, Top + plotHeight + 36, Width, height);
  return Open(title, Width, height + 6) + body + "</svg>";
}

std::string BoxPlotChart(const std::string& title, const std::string& unit, const std::vector<TBox>& boxes) {
  constexpr int Width = 720, Top = 14, PlotHeight = 200, Left = 70;
  double highest = 0;
  for (const TBox& b : boxes) highest = std::max(highest, b.Max);
  // Five per cent of headroom keeps the highest whisker off the top edge. A maximum of 200 gives
  // 210 and a step of 50, so the top line is at 200.
  highest = highest <= 0 ? 1 : highest * 1.05;
  const double step = NiceStep(highest);
  // 0 maps to 214, the bottom of the plot, and highest to 14, its top.
  const auto y = [&](double v) { return Top + PlotHeight - PlotHeight * v / highest; };
  std::string body;
  for (double v = 0; v <= highest; v += step) {
    body += Line(Left, y(v), Width - 10, y(v), "grid");
    body += Text(Left - 6, y(v) + 4, AxisLabel(v), "end");
  }
  // The rotation turns about the text's own anchor point, so both must use the same coordinates.
  body += Text(12, Top + PlotHeight / 2.0, unit, "middle",
               (" transform=\"rotate(-90 12 " + Number(Top + PlotHeight / 2.0) + ")\"").c_str());
  // The 640 units of the plot are shared evenly: four boxes get 160 each, the first centred at
  // 150. Counting at least one box avoids a division by zero.
  const double slot = (Width - 10.0 - Left) / static_cast<double>(std::max<std::size_t>(1, boxes.size()));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const TBox& b = boxes[i];
    // Half the box's width: 30 while slots are 90 or wider, a third of the slot below that, so
    // neighbours do not touch.
    const double centre = Left + slot * (static_cast<double>(i) + 0.5), half = std::min(30.0, slot / 3);
    body += "<g><title>" + EscapeMarkup(b.Label + ": " + b.Summary) + "</title>";
    body += Line(centre, y(b.Max), centre, y(b.Min), "whisker");
    body += Line(centre - half / 2, y(b.Max), centre + half / 2, y(b.Max), "whisker");
    body += Line(centre - half / 2, y(b.Min), centre + half / 2, y(b.Min), "whisker");
    // The upper quartile has the smaller y, so it gives the top edge and the height is lower minus
    // upper. Equal quartiles still get a box one unit high.
    body += "<rect x=\"" + Number(centre - half) + "\" y=\"" + Number(y(b.UpperQuartile)) + "\" width=\"" +
            Number(2 * half) + "\" height=\"" + Number(std::max(1.0, y(b.LowerQuartile) - y(b.UpperQuartile))) +
            "\" fill=\"" + RgbHex(b.Colour) + "\" fill-opacity=\"0.7\" stroke=\"#333\"/>";
    body += Line(centre - half, y(b.Median), centre + half, y(b.Median), "median");
    body += "</g>";
    body += Text(centre, Top + PlotHeight + 16, b.Label, "middle");
  }
  return Open(title, Width, Top + PlotHeight + 26) + body + "</svg>";
}

std::string LineChart(const std::string& title, const TLineAxes& axes, const std::vector<TLineSeries>& series) {
  constexpr int Width = 720, Top = 14, PlotHeight = 220, Left = 70, Right = 16;
  double maxX = 0, maxY = 0, minY = 0;
  bool first = true;
  for (const TLineSeries& s : series)
    for (const auto& [x, v] : s.Points) {
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, v);
      // minY is the smallest value above 0, which the logarithmic axis needs for its lower end;
      // first stays true until one is found.
      if (v > 0 && (first || v < minY)) minY = v;
      if (v > 0) first = false;
    }
  // Labels stand at 0, 1, ..., so four of them make the axis end at 3, whatever the points say. A
  // single label gives 0, which the next line turns into 1.
  if (!axes.XLabels.empty()) maxX = static_cast<double>(axes.XLabels.size() - 1);
  if (maxX <= 0) maxX = 1;
  const double plotWidth = Width - Left - Right;
  const auto x = [&](double v) { return Left + plotWidth * v / maxX; };
  std::string body;
  // The two scales are lambdas of different types, hence std::function. They capture by value
  // because low and high end with their branch while y is used afterwards.
  std::function<double(double)> y;
  if (axes.LogY) {
    // The axis covers whole decades and at least one of them: values from 3 to 450 give 1 to 1000.
    // Without a positive value it runs from 1 to 10.
    const double low = std::pow(10, std::floor(std::log10(first ? 1 : minY)));
    const double high = std::pow(10, std::ceil(std::log10(std::max(maxY, low * 10))));
    // Values below low, zero included, are drawn on the bottom line, since zero has no logarithm.
    // On an axis from 1 to 1000, 10 lies a third of the way up, at 234 - 73.3 = 160.7.
    y = [=](double v) {
      return Top + PlotHeight - PlotHeight * (std::log10(std::max(v, low)) - std::log10(low)) /
                                    (std::log10(high) - std::log10(low));
    };
    // The factor allows for rounding in the repeated multiplication, so the top decade keeps its
    // line.
    for (double v = low; v <= high * 1.0001; v *= 10) {
      body += Line(Left, y(v), Width - Right, y(v), "grid");
      body += Text(Left - 6, y(v) + 4, AxisLabel(v), "end");
    }
  } else {
    const double high = maxY <= 0 ? 1 : maxY * 1.05;
    const double step = NiceStep(high);
    y = [=](double v) { return Top + PlotHeight - PlotHeight * v / high; };
    for (double v = 0; v <= high; v += step) {
      body += Line(Left, y(v), Width - Right, y(v), "grid");
      body += Text(Left - 6, y(v) + 4, AxisLabel(v), "end");
    }
  }
  if (axes.XLabels.empty()) {
    const double step = NiceStep(maxX);
    for (double v = 0; v <= maxX + step / 100; v += step) body += Text(x(v), Top + PlotHeight + 14, AxisLabel(v), "middle");
  } else {
    for (std::size_t i = 0; i < axes.XLabels.size(); ++i)
      body += Text(x(static_cast<double>(i)), Top + PlotHeight + 14, axes.XLabels[i], "middle");
  }
  body += Text(Left + plotWidth / 2, Top + PlotHeight + 30, axes.XUnit, "middle");
  body += Text(12, Top + PlotHeight / 2.0, axes.YUnit, "middle",
               (" transform=\"rotate(-90 12 " + Number(Top + PlotHeight / 2.0) + ")\"").c_str());
  for (const TLineSeries& s : series) {
    std::string points;
    // Points are joined in the order given, which is why they must come with x ascending.
    for (const auto& [px, py] : s.Points) points += (points.empty() ? "" : " ") + Number(x(px)) + "," + Number(y(py));
    body += "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" + RgbHex(s.Colour) + "\" points=\"" + points +
            "\"><title>" + EscapeMarkup(s.Name) + "</title></polyline>";
    // A line of one point shows nothing: its point is drawn.
    if (s.Points.size() == 1)
      body += "<circle r=\"4\" cx=\"" + Number(x(s.Points[0].first)) + "\" cy=\"" + Number(y(s.Points[0].second)) +
              "\" fill=\"" + RgbHex(s.Colour) + "\"><title>" + EscapeMarkup(s.Name) + "</title></circle>";
  }
  std::vector<std::pair<std::string, TRgb>> entries;
  for (const TLineSeries& s : series) entries.emplace_back(s.Name, s.Colour);
  int height = 0;
  // Starts lower than in the bar chart, because the x unit takes a row of its own at 30 below the
  // plot.
  body += Legend(entries, 10, Top + PlotHeight + 52, Width, height);
  return Open(title, Width, height + 6) + body + "</svg>";
}
