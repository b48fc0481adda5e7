// The save dialogs of the graphs and timeline windows: a file the user chooses for a
// report or a chart.
#pragma once
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "ui/ChartFiles.h"
#include "ui/QuillbarApplication.h"

// Asks before overwriting and refuses a file in a folder that does not exist, or one
// whose name does not end in one of the given endings (none: any name).
class TSaveDialog : public QFileDialog {
 public:
  TSaveDialog(QWidget* parent, const char* defaultName, QStringList endings = {})
      : QFileDialog(parent), endings_(std::move(endings)) {
    setAcceptMode(AcceptSave);
    setFileMode(AnyFile);
    selectFile(QString::fromLatin1(defaultName));
  }

 protected:
  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
      const QFileInfo file(files.first());
      const QDir folder = file.absoluteDir();
      if (!folder.exists()) {
        QMessageBox::warning(this, MessageBoxTitle(), QStringLiteral("The folder %1 does not exist.").arg(folder.path()));
        return;
      }
      if (!endings_.isEmpty() && !endings_.contains(file.suffix().toLower())) {
        QMessageBox::warning(this, MessageBoxTitle(),
                             QStringLiteral("The file name must end in .%1.").arg(endings_.join(QStringLiteral(" or ."))));
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  const QStringList endings_;
};

// The chart files: the filter chosen gives a name without an ending its ending.
class TChartDialog : public TSaveDialog {
 public:
  explicit TChartDialog(QWidget* parent)
      : TSaveDialog(parent, DefaultChartFileName, {QStringLiteral("png"), QStringLiteral("svg")}) {
    setWindowTitle(QStringLiteral("Save Chart"));
    setNameFilters({QStringLiteral("PNG picture (*.png)"), QStringLiteral("SVG drawing (*.svg)")});
    setDefaultSuffix(QStringLiteral("png"));
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
      setDefaultSuffix(filter.contains(QStringLiteral("*.svg")) ? QStringLiteral("svg") : QStringLiteral("png"));
    });
  }
};

