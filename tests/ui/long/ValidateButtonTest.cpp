// The validation buttons of the window, run with the real lists: the children are
// the glibc executable's validation child processes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "tests/support/ChildProcess.h"
#include "tests/ui/UiTestSupport.h"
#include "validation/MMValidation.h"

namespace {

// Runs the window's extra validation list for real by clicking its button, with the glibc
// executable as the child command. No wait follows the click, so the handler has to finish the
// whole list before click() returns. The test then reads the outcome back from the form's flags,
// memo, colours, captions and cursor. It accepts a passing and a failing list alike, and checks
// that the form reports whichever happened consistently.
TEST(ValidateButton, ExtraListShowsEveryStepTheOutcomeAndRestoresTheControls) {
  TFormFolder folder;
  auto form = NewForm(folder);
  form->Validation().ChildCommand = {BinPath("quillbar-vu-glibc"), "--validation-child"};
  form->ExtraValidateButton->click();

  EXPECT_TRUE(form->ExtraValidationDone);
  EXPECT_FALSE(form->ValidationDone);
  const QStringList lines = MemoLines(form->MemoValidation);
  ASSERT_GE(lines.size(), 6);
  int steps = 0;
  // Each comparison adds 0 or 1, so other memo lines, such as the closing list of failures, don't
  // count as steps.
  for (const QString& line : lines) steps += line.startsWith(QStringLiteral("Running Validate"));
  EXPECT_EQ(steps, 6);
  const QColor background = form->MemoValidation->palette().color(QPalette::Base);
  if (form->ExtraValidationFailures.empty()) {
    EXPECT_EQ(background, QColor(0, 112, 0));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Running Validate32 ("))) << lines.last().toStdString();
  } else {
    EXPECT_EQ(background, QColor(192, 0, 0));
    EXPECT_EQ(lines.last().toStdString(), "Failed Validations: " + form->ExtraValidationFailures);
  }
  EXPECT_TRUE(form->RunTimeEdit->text().startsWith(QStringLiteral("Validation Time: ")));
  EXPECT_EQ(form->RunTimeEdit->palette().color(QPalette::Base), QApplication::palette(form->RunTimeEdit).color(QPalette::Base));
  // The number in the caption is the count of semicolons in the failure text: two of them must
  // read "(2)".
  EXPECT_EQ(form->ExtraValidateButton->text(), form->ExtraValidationFailures.empty()
                                                   ? QStringLiteral("Passes Extra Validations")
                                                   : QStringLiteral("Fails Extra Validations (%1)")
                                                         .arg(QString::fromStdString(form->ExtraValidationFailures).count(u';')));
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetValidation);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
