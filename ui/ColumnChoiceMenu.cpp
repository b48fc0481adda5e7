/*
 * Builds a checkable entry for each column outside fixed and keeps entries and columns in step.
 * Toggling an entry shows or hides its column at once; the other way round, the ticks are read
 * from the list as the menu opens. The list is the menu's parent and so deletes it. The entries
 * are made once, in the constructor, so columns added later get none.
 */
#include "ui/ColumnChoiceMenu.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

TColumnChoiceMenu::TColumnChoiceMenu(QTreeWidget* list, const std::vector<int>& fixed)
    : QMenu(list), list_(list), actions_(static_cast<std::size_t>(list->columnCount()), nullptr) {
  for (int column = 0; column < list->columnCount(); ++column) {
    if (std::find(fixed.begin(), fixed.end(), column) != fixed.end()) continue;
    // A caption on two lines reads as one in a menu entry.
    QAction* action = addAction(list->headerItem()->text(column).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    action->setCheckable(true);
    connect(action, &QAction::toggled, this, [this, column](bool shown) {
      list_->setColumnHidden(column, !shown);
      // A column of width 0 would stay invisible though shown.
      if (shown && list_->columnWidth(column) == 0) list_->resizeColumnToContents(column);
    });
    actions_[static_cast<std::size_t>(column)] = action;
  }
  // The entries follow the columns as they are when the menu opens.
  connect(this, &QMenu::aboutToShow, this, [this] {
    for (std::size_t column = 0; column < actions_.size(); ++column)
      if (actions_[column] != nullptr) {
        // Without the blocker, setting a tick would emit toggled and act on the column again.
        const QSignalBlocker quiet(actions_[column]);
        actions_[column]->setChecked(!list_->isColumnHidden(static_cast<int>(column)));
      }
  });
  list->header()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list->header(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup(list_->header()->mapToGlobal(at)); });
}

// Null also for a number outside the columns known at construction.
QAction* TColumnChoiceMenu::ColumnAction(int column) const {
  return column >= 0 && static_cast<std::size_t>(column) < actions_.size() ? actions_[static_cast<std::size_t>(column)]
                                                                            : nullptr;
}
