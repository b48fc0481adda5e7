// The "Memory measure" selector of the Scores tab and of the graphs window: which
// figure the memory scores are made from.
#pragma once
#include "results/ScoreModel.h"

class QComboBox;
class QWidget;

// A drop-down list with "Address space" and "Resident set", at the first.
QComboBox* NewMemoryMeasureSelector(QWidget* parent);
TMemoryMeasure SelectedMemoryMeasure(const QComboBox* selector);
// Selects the measure without firing the selector's change event.
void ShowMemoryMeasure(QComboBox* selector, TMemoryMeasure measure);
