// The main window's designed font, 8-point "MS Sans Serif" or the nearest font at
// hand; the graphs window and the dialogs take it from the main window.
#pragma once
#include <QFont>

QFont DesignedFont();
