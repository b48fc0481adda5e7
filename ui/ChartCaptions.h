// What every chart says about itself: a title with a subtitle under it (the measure,
// the runs), axis titles with their unit and which way is better, the same words for
// the memory measures in every window, and value axes ticked at round numbers.
#pragma once
#include <QString>

#include "results/ScoreModel.h"

class QChart;
class QFont;
class QValueAxis;

// "Score (% of the best), higher is better".
QString AxisTitle(const QString& quantity, bool higherIsBetter);

// The text as rich text broken at blanks into lines no wider than width, a word wider
// than that into pieces (a title or label that the chart would otherwise cut to "...").
QString WrapToWidth(const QString& text, const QFont& font, qreal width);

// The legend and the axes draw their texts as rich text: a name with '<' or '&' keeps
// its every character only escaped. Escapes the labels of the chart's legend entries,
// once its series are in.
void EscapeLegendLabels(QChart& chart);

// The chart's title in bold over a smaller subtitle (none when empty; a line break
// starts a new line); the plain texts stay readable for the chart files and the tests.
void SetChartTitles(QChart& chart, const QString& title, const QString& subtitle);
QString ChartTitle(const QChart& chart);

// Takes every series and axis off the chart (and deletes the axes), for a new drawing.
void ClearChart(QChart& chart);
QString ChartSubtitle(const QChart& chart);

// The axis from 0 to the first round number at or above highest, with a tick at every
// multiple of a step of 1, 2, 2.5 or 5 times a power of ten (at most mostSteps steps:
// fewer on a narrow axis); the labels show as many decimals as the step has.
void SetRoundRange(QValueAxis& axis, double highest, int mostSteps = 10);
// The step SetRoundRange chooses for a highest value.
double RoundStep(double highest, int mostSteps = 10);
