// The menu of a list's header that shows and hides its columns: one checked entry per
// column a person may hide, checked while the column is shown.
#pragma once
#include <QMenu>
#include <vector>

class QTreeWidget;

class TColumnChoiceMenu : public QMenu {
  Q_OBJECT

 public:
  // Opens on a right click on the list's header; the columns not in fixed can be hidden.
  TColumnChoiceMenu(QTreeWidget* list, const std::vector<int>& fixed);

  // The entry of a column, or null for a fixed one.
  QAction* ColumnAction(int column) const;

 private:
  QTreeWidget* const list_;
  std::vector<QAction*> actions_;  // per column; null for a fixed one
};
