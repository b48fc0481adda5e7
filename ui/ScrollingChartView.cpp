/*
 * Sizes the chart to the viewport's width and to the height of the viewport or the one that the
 * callback asks for, whichever is greater.
 */
#include "ui/ScrollingChartView.h"

#include <QScrollBar>
#include <QStyle>
#include <algorithm>

TScrollingChartView::TScrollingChartView(QChart* chart, std::function<int(int width)> preferredHeight,
                                         QWidget* parent)
    : QChartView(chart, parent), preferredHeight_(std::move(preferredHeight)) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TScrollingChartView::FitChart() {
  const QSize area = viewport()->size();
  // As tall as if the scroll bar were shown, so that showing it changes nothing.
  const int width = contentsRect().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int height = std::max(area.height(), preferredHeight_(width));
  chart()->resize(area.width(), height);
  // The scroll range follows from this rectangle: a chart 900 high in a viewport 400 high scrolls
  // by 500.
  setSceneRect(0, 0, area.width(), height);
}

void TScrollingChartView::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  FitChart();
}
