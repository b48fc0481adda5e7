/*
 * Writes a chart to a PNG or SVG file, and can build the score chart of a results file without a
 * window. ExportChart makes an application if there is none, loads the model, lays the chart out
 * in a scene of its own and hands it to SaveChartFile. The overload for the score chart unrolls it
 * through TWholeChart and calls the general one, which draws into an image or an SVG generator.
 * The output goes through a QSaveFile, so an existing file stays as it was until commit succeeds.
 */
#include "ui/ChartFiles.h"

#include <QApplication>
#include <QFileInfo>
#include <QGraphicsEffect>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <memory>

#include "platform/Errors.h"
#include "ui/ChartCaptions.h"
#include "ui/HeadlessNotices.h"
#include "ui/ScoreChart.h"

namespace {

// Ignores letter case, so a request for "all" finds the group "All".
bool SameAsciiText(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// While a chart is written, its legend stands at the chart's top, and a drawing gets no
// drop shadow: the effect would draw the legend, texts and all, as one bitmap.
class TWholeChart {
 public:
  // visibleTop_ is read before the body sets the top to 0, and the destructor puts it back, also
  // when writing throws. For a PNG effect_ is null and the legend's effect is left alone.
  TWholeChart(TScoreChart& chart, bool drawing)
      : chart_(chart), visibleTop_(chart.VisibleTop()), effect_(drawing ? chart.legend()->graphicsEffect() : nullptr) {
    chart_.SetVisibleTop(0);
    if (effect_ != nullptr) effect_->setEnabled(false);
  }
  ~TWholeChart() {
    if (effect_ != nullptr) effect_->setEnabled(true);
    chart_.SetVisibleTop(visibleTop_);
  }
  TWholeChart(const TWholeChart&) = delete;
  TWholeChart& operator=(const TWholeChart&) = delete;

 private:
  TScoreChart& chart_;
  const qreal visibleTop_;
  QGraphicsEffect* const effect_;
};

// Maps the chart's rectangle in its scene onto the origin at the same size, so the chart must be
// in a scene.
void Draw(QChart& chart, QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRectF area(QPointF(0, 0), chart.size());
  chart.scene()->render(&painter, area, QRectF(chart.scenePos(), chart.size()));
}

QString Ending(const std::string& fileName) { return QFileInfo(QString::fromStdString(fileName)).suffix().toLower(); }

}  // namespace

// Example: "Scores" and "Category: A & B" become "Scores - Category_ A and B.png". The '&' is
// replaced first, since the loop would turn it into '_'.
QString ProposedChartFileName(const QStringList& shown) {
  QString name = shown.join(QStringLiteral(" - ")).replace(QStringLiteral(" & "), QStringLiteral(" and "));
  for (QChar& c : name)
    if (!c.isLetterOrNumber() && !QStringLiteral(" -_.,()").contains(c)) c = u'_';
  return name.simplified() + QStringLiteral(".png");
}

bool IsChartFileName(const std::string& fileName) {
  const QString ending = Ending(fileName);
  return ending == u"png" || ending == u"svg";
}

void SaveChartFile(QChart& chart, const std::string& fileName) {
  const QString name = QString::fromStdString(fileName);
  const bool drawing = Ending(fileName) == u"svg";
  // Checked before the file is opened, so a wrong ending writes nothing.
  if (!IsChartFileName(fileName)) throw EQuillbarError("A chart file ends in .png or .svg: " + fileName);
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly))
    throw EQuillbarError("Cannot write " + fileName + ": " + file.errorString().toStdString());
  const QSize size = chart.size().toSize();
  if (drawing) {
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // The generator writes the title and description as they stand: a bare '&' would
    // spoil the XML.
    const QString title = ChartTitle(chart);
    generator.setTitle((title.isEmpty() ? QStringLiteral("Quillbar V&U chart") : title).toHtmlEscaped());
    generator.setDescription(ChartSubtitle(chart).toHtmlEscaped());
    // Declared after the generator and so destroyed first: ending the painter makes the generator
    // write the SVG, which must happen before the commit below.
    QPainter painter(&generator);
    Draw(chart, painter);
  } else {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    Draw(chart, painter);
    painter.end();
    if (!image.save(&file, "PNG")) throw EQuillbarError("Cannot write " + fileName);
  }
  if (!file.commit()) throw EQuillbarError("Cannot write " + fileName + ": " + file.errorString().toStdString());
}

void SaveChartFile(TScoreChart& chart, const std::string& fileName) {
  const TWholeChart whole(chart, Ending(fileName) == u"svg");
  // The cast picks the overload for QChart; without it this function would call itself.
  SaveChartFile(static_cast<QChart&>(chart), fileName);
}

// The caller must hold the returned object for as long as it draws; null means that the existing
// application serves.
std::unique_ptr<QApplication> ApplicationToDrawWith() {
  // A console command has no application object, and a server no display.
  if (QCoreApplication::instance() != nullptr) return nullptr;
  // The platform plugin is chosen while the QApplication is built, so the variable has to be set
  // first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QuietenHeadlessNotices();
  // QApplication keeps referring to argc and argv, so both must outlive it.
  static int argc = 1;
  static char program[] = "quillbar-vu";
  static char* argv[] = {program, nullptr};
  return std::make_unique<QApplication>(argc, argv);
}

void ExportChart(const TChartExport& request, const std::string& resultsFile) {
  // Declared first so that it is destroyed last, after the scene and the chart in it.
  const std::unique_ptr<QApplication> application = ApplicationToDrawWith();
  TScoreModel model;
  model.MemoryMeasure = request.Memory;
  model.LoadResultsFile(resultsFile);
  TChartChoice choice;
  choice.Results = request.Results;
  choice.Detail = request.Detail;
  const auto& groups = model.GroupResults;
  const auto group = std::find_if(groups.begin(), groups.end(), [&](const TBenchmarkGroupResult& g) {
    return SameAsciiText(g.GroupName, request.Group);
  });
  if (group == groups.end())
    throw EQuillbarError("No group '" + request.Group +
                         "': the groups are those of the graphs window, such as 'All', "
                         "'Category: Single Thread Replay' or 'Benchmark: Fragmentation Test'");
  choice.Group = static_cast<std::size_t>(group - groups.begin());
  QGraphicsScene scene;
  auto* chart = new TScoreChart;
  // The scene now owns the chart and deletes it, also when saving throws.
  scene.addItem(chart);
  chart->Build(model, choice);
  chart->resize(DesignedChartWidth, chart->PreferredHeight(DesignedChartWidth, DesignedChartHeight));
  // Nothing returns to an event loop before the file is written, so the layout is applied and
  // pending events are delivered by hand.
  chart->layout()->activate();
  QCoreApplication::processEvents();
  SaveChartFile(*chart, request.FileName);
}
