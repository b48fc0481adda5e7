// Draws the main window for a results file at its default size without a display,
// with one of its tabs in front: the window pictures of scripts/screenshot.sh.
// Usage: qb_window_grab RESULTS.csv FILE.png [TAB [WIDTHxHEIGHT]]
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <cstdio>

#include "app/Startup.h"
#include "platform/Files.h"
#include "ui/BenchmarkForm.h"
#include "ui/QuillbarApplication.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Usage: %s RESULTS.csv FILE.png [TAB [WIDTHxHEIGHT]]\n", argv[0]);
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
  // The window's own files stay in a scratch folder: only the results file is read.
  const std::string scratch = QDir::tempPath().toStdString() + "/qb-window-grab-" + std::to_string(::getpid());
  QDir().mkpath(QString::fromStdString(scratch));
  TfBenchmark window({}, {scratch + "/quillbar-vu", argv[1], scratch + "/summary.txt"});
  if (!TQuillbarApplication::RunCommand([&] { window.FormCreate(); })) return 1;
  if (argc > 4) {
    const QStringList sides = QString::fromLocal8Bit(argv[4]).split(u'x');
    if (sides.size() == 2) window.resize(sides[0].toInt(), sides[1].toInt());
  }
  if (argc > 3)
    for (int i = 0; i < window.PageControl1->count(); ++i)
      if (window.PageControl1->tabText(i) == QString::fromLocal8Bit(argv[3])) window.PageControl1->setCurrentIndex(i);
  window.show();
  QCoreApplication::processEvents();
  const bool saved = window.grab().save(QString::fromLocal8Bit(argv[2]));
  QDir(QString::fromStdString(scratch)).removeRecursively();
  if (!saved) {
    std::fprintf(stderr, "Cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %dx%d\n", argv[2], window.width(), window.height());
  return 0;
}
