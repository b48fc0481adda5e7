// The dialog that asks for a memory manager's new name in the results list.
#pragma once
#include <QDialog>

class QLineEdit;
class QDialogButtonBox;

class TfRenameMM : public QDialog {
  Q_OBJECT

 public:
  explicit TfRenameMM(QWidget* owner = nullptr);

  QLineEdit* eMMName;
  QDialogButtonBox* Buttons;
};
