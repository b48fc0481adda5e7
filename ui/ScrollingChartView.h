// A chart view whose chart is as wide as the view and as tall as its content needs
// (never less than the view): a chart of many labels scrolls instead of squeezing them.
#pragma once
#include <QChartView>
#include <functional>

class TScrollingChartView : public QChartView {
 public:
  // preferredHeight answers the chart's height at a width.
  TScrollingChartView(QChart* chart, std::function<int(int width)> preferredHeight, QWidget* parent = nullptr);

  // Sizes the chart anew, after it was rebuilt or the view resized.
  virtual void FitChart();

 protected:
  // Not the chart view's own, which fits the whole chart into the viewport.
  void resizeEvent(QResizeEvent* event) override;

 private:
  const std::function<int(int)> preferredHeight_;
};
