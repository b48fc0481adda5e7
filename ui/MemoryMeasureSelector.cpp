/*
 * Fills the drop-down list and maps its rows to TMemoryMeasure and back, so the order of the
 * addItem calls must match the row numbers in both conversions.
 */
#include "ui/MemoryMeasureSelector.h"

#include <QComboBox>

QComboBox* NewMemoryMeasureSelector(QWidget* parent) {
  auto* selector = new QComboBox(parent);
  selector->addItem(QStringLiteral("Address space"));
  selector->addItem(QStringLiteral("Resident set"));
  selector->setToolTip(QStringLiteral("Memory scores from the peak address space (reservations count) or from the "
                                      "peak resident set (what was touched)"));
  return selector;
}

TMemoryMeasure SelectedMemoryMeasure(const QComboBox* selector) {
  // Any index but 1, even -1 for no selection, gives AddressSpace.
  return selector->currentIndex() == 1 ? TMemoryMeasure::Resident : TMemoryMeasure::AddressSpace;
}

void ShowMemoryMeasure(QComboBox* selector, TMemoryMeasure measure) {
  selector->setCurrentIndex(measure == TMemoryMeasure::Resident ? 1 : 0);
}
