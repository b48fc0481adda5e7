/*
 * Puts captions on Qt charts and lays out their value axes. SetChartTitles draws both texts as one
 * rich-text title and keeps the plain ones as dynamic properties of the chart, where ChartTitle
 * and ChartSubtitle read them back without undoing any markup. SetRoundRange takes its step from
 * RoundStep and derives the range, the tick count and the label decimals from that one step, so
 * that they agree.
 */
#include "ui/ChartCaptions.h"

#include <QAbstractAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QLegend>
#include <QLegendMarker>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

const char* const PlainTitleProperty = "quillbarTitle";
const char* const SubtitleProperty = "quillbarSubtitle";

}  // namespace

QString AxisTitle(const QString& quantity, bool higherIsBetter) {
  return quantity + (higherIsBetter ? QStringLiteral(", higher is better") : QStringLiteral(", lower is better"));
}

namespace {

// A word wider than width in pieces that fit: broken before a capital that follows a
// small letter ("SortExtended|Array|Benchmark"), else after a '-', else anywhere.
QStringList WordPieces(const QString& word, const QFontMetricsF& metrics, qreal width) {
  QStringList pieces;
  QString rest = word;
  while (metrics.horizontalAdvance(rest) > width && rest.size() > 1) {
    // anywhere starts at 1, so each round takes at least one character and the loop ends even
    // where a single letter is wider than width. The last break that fits wins, which keeps the
    // piece long.
    qsizetype cut = -1, anywhere = 1;
    for (qsizetype i = 1; i < rest.size(); ++i) {
      if (metrics.horizontalAdvance(rest.left(i)) > width) break;
      anywhere = i;
      if ((rest[i].isUpper() && rest[i - 1].isLower()) || rest[i - 1] == u'-') cut = i;
    }
    if (cut < 0) cut = anywhere;
    pieces << rest.left(cut);
    rest = rest.mid(cut);
  }
  pieces << rest;
  return pieces;
}

}  // namespace

QString WrapToWidth(const QString& text, const QFont& font, qreal width) {
  const QFontMetricsF metrics(font);
  QStringList words;
  for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) words << WordPieces(word, metrics, width);
  QStringList lines;
  for (const QString& word : words) {
    const QString longer = lines.isEmpty() ? word : lines.last() + u' ' + word;
    if (!lines.isEmpty() && metrics.horizontalAdvance(longer) <= width) lines.last() = longer;
    else lines << word;
  }
  // Escaped only after measuring: an escaped '<' is four characters long but drawn as one.
  for (QString& line : lines) line = line.toHtmlEscaped();
  return lines.join(QStringLiteral("<br>"));
}

// Escapes what the markers hold now, so a second call on the same markers would escape the
// ampersands of the first.
void EscapeLegendLabels(QChart& chart) {
  for (QLegendMarker* marker : chart.legend()->markers()) marker->setLabel(marker->label().toHtmlEscaped());
}

void SetChartTitles(QChart& chart, const QString& title, const QString& subtitle) {
  chart.setProperty(PlainTitleProperty, title);
  chart.setProperty(SubtitleProperty, subtitle);
  QString html = QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped());
  if (!subtitle.isEmpty())
    html += QStringLiteral("<br><small>%1</small>").arg(subtitle.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
  chart.setTitle(title.isEmpty() && subtitle.isEmpty() ? QString() : html);
}

QString ChartTitle(const QChart& chart) { return chart.property(PlainTitleProperty).toString(); }

void ClearChart(QChart& chart) {
  chart.removeAllSeries();
  // removeAxis hands the axis back to the caller, hence the delete. axes() returns a list of its
  // own, which removing does not disturb.
  for (QAbstractAxis* axis : chart.axes()) {
    chart.removeAxis(axis);
    delete axis;
  }
}

QString ChartSubtitle(const QChart& chart) { return chart.property(SubtitleProperty).toString(); }

double RoundStep(double highest, int mostSteps) {
  if (!(highest > 0) || !std::isfinite(highest)) return 1;
  // Example: a highest of 23 with 10 steps gives raw 2.3 and power 1; 1 and 2 are too small, so
  // the step is 2.5. The slack of 1e-9 keeps a raw that rounding left just above a mantissa from
  // jumping to the next.
  const double raw = highest / std::max(1, mostSteps);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double mantissa : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (mantissa * power >= raw * (1 - 1e-9)) return mantissa * power;
  return 10 * power;
}

void SetRoundRange(QValueAxis& axis, double highest, int mostSteps) {
  const double step = RoundStep(highest, mostSteps);
  // For 23 and a step of 2.5, 9.2 rounds up to 10 steps: the axis runs from 0 to 25 with 11 ticks,
  // both ends counted. A highest of 0 still gets one step.
  const int steps = std::max(1, static_cast<int>(std::ceil(highest / step - 1e-9)));
  axis.setTickType(QValueAxis::TicksFixed);
  axis.setRange(0, steps * step);
  axis.setTickCount(steps + 1);
  // As many decimals as the step needs: 0.25 has two, 2.5 one, 1000 none.
  int decimals = 0;
  while (decimals < 6 && std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6)
    ++decimals;
  axis.setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
}
