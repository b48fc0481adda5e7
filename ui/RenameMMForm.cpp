/*
 * Lays out a small modal-style dialog whose buttons just accept or reject it; the typed name stays
 * in eMMName for the caller to read.
 */
#include "ui/RenameMMForm.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

TfRenameMM::TfRenameMM(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Rename MM"));
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
  eMMName = new QLineEdit(this);
  layout->addWidget(eMMName, 0, 1);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(Buttons, 1, 0, 1, 2, Qt::AlignHCenter);
  setFixedSize(255, 75);
  // Needs the size set above: for 255 by 75 the rectangle's centre is (127, 37), which is taken
  // from the centre of the screen's usable area. Without a primary screen the position is left
  // alone.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}
