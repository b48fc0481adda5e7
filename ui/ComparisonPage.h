// The comparison tab: the comparison table of the results (one row per benchmark, a
// time and a memory column per manager, relative to the best of the row and shaded),
// sortable by any column, filtered by group, the score rows always on top; copied as
// text or saved as CSV.
#pragma once
#include <QWidget>

#include "results/ManagerComparison.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

class TComparisonPage : public QWidget {
  Q_OBJECT

 public:
  explicit TComparisonPage(QWidget* parent = nullptr);

  // Shows the table, keeping the chosen group where it still exists.
  void Show(TComparisonTable table);
  const TComparisonTable& Table() const { return table_; }

  // The rows shown, as tab-separated text with the header first.
  QString ShownText() const;
  void CopyClick() const;
  // Asks for a file and writes the whole table as CSV.
  void SaveCsvClick();
  void SaveCsv(const std::string& fileName) const;

  QComboBox* cbGroup;  // "All groups", then each group of the table
  QTreeWidget* Grid;
  QLabel* lNote;       // the measure, and what the figures mean
  QPushButton* bCopy;
  QPushButton* bSaveCsv;

 private:
  void Fill();

  TComparisonTable table_;
};

// The background of a shade, from the best (green) to the worst (red).
QColor ComparisonShadeColour(int shade);
