// Draws the graphs window for a results file at its designed size without a display,
// in summary or detail mode: the graphs picture of scripts/screenshot.sh.
// Usage: qb_graphs_grab RESULTS.csv FILE.png [Summary|Detail [WIDTHxHEIGHT]]
#include <QComboBox>
#include <QStringList>
#include <QPixmap>
#include <cstdio>

#include "app/Startup.h"
#include "ui/DesignedFont.h"
#include "ui/GraphsForm.h"
#include "ui/QuillbarApplication.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Usage: %s RESULTS.csv FILE.png [Summary|Detail [WIDTHxHEIGHT]]\n", argv[0]);
    return 2;
  }
  const std::string failure = RunStartupSteps();
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 3;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TQuillbarApplication application(argc, argv);
  TQuillbarApplication::setStyle(QStringLiteral("Fusion"));
  // The main window's font, which the graphs window takes from its owner.
  QApplication::setFont(DesignedFont());
  TfGraphs graphs;
  graphs.setWindowState(Qt::WindowNoState);
  QSize size(937, 718);
  if (argc > 4) {
    const QStringList sides = QString::fromLocal8Bit(argv[4]).split(u'x');
    if (sides.size() == 2) size = QSize(sides[0].toInt(), sides[1].toInt());
  }
  graphs.resize(size);
  if (argc > 3) graphs.cbResultType->setCurrentIndex(graphs.cbResultType->findText(QString::fromLocal8Bit(argv[3])));
  if (!TQuillbarApplication::RunCommand([&] {
        graphs.ScoreModel.LoadResultsFile(argv[1]);
        graphs.BuildChart();
      }))
    return 1;
  graphs.show();
  QCoreApplication::processEvents();
  if (!graphs.grab().save(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "Cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %dx%d\n", argv[2], graphs.width(), graphs.height());
  return 0;
}
