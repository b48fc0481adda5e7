// The main window's hardening checks (Run menu): which heap-corruption bugs the manager
// stops, each check in a child of its own, reported on the validation page. A report:
// nothing of it enters the results file, the challenge XML or a validation outcome.
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>

#include "framework/BuildNames.h"
#include "framework/ChildStartCheck.h"
#include "platform/AddressSpace.h"
#include "platform/Errors.h"
#include "ui/BenchmarkForm.h"
#include "ui/DisplayFormats.h"
#include "ui/FormWidgets.h"
#include "validation/HardeningChecks.h"

void TfBenchmark::HardeningClick() {
  // Our own executable's children first prove that the manager starts under the budget.
  if (HardeningChildCommand.size() == 2 && HardeningChildCommand[1] == HardeningChildOption) {
    const std::string cannotStart = WhyChildCannotStart({HardeningChildCommand.front(), StartCheckChildOption});
    if (!cannotStart.empty()) throw EQuillbarError(cannotStart);
  }
  WaitForEnvironment();
  commandTimer_.start();
  SetBusyCursor(true);
  const TRunGuard guard(this);
  RunActive = true;
  StopRequested = false;
  SetCommandsEnabled(false);
  RunTimeEdit->setText(QStringLiteral("Running hardening checks"));
  // A report, neither passed nor failed: the page in its usual colours.
  ResetBackground(MemoValidation);
  MemoValidation->setPalette(QPalette());
  MemoValidation->clear();
  PageControl1->setCurrentWidget(TabSheetValidation);
  const std::string heading = std::string("Hardening checks of ") + MMName + " (a report: nothing here passes or fails)";
  AppendMemoLine(MemoValidation, heading);
  EchoLine(heading);

  int total = 0;
  for (const THardeningCheck& check : HardeningChecks()) total += static_cast<int>(check.Sizes.size());
  RunProgressBar->setRange(0, total);
  RunProgressBar->setValue(0);
  RunProgressBar->setVisible(true);
  const std::uint64_t budget = ConfiguredAddressSpaceBudget();
  std::vector<THardeningResult> results;
  for (const THardeningCheck& check : HardeningChecks()) {
    for (const std::size_t size : check.Sizes) {
      if (StopRequested) break;
      const std::string sizeText = HardeningSizeText(size);
      lRunProgress->setText(QStringLiteral("Hardening check %1 of %2: %3%4")
                                .arg(results.size() + 1)
                                .arg(total)
                                .arg(Q(check.Name), sizeText.empty() ? QString() : Q(", " + sizeText)));
      Pump();
      if (StopRequested) break;  // pressed while the window answered
      THardeningResult result;
      RunWhileAnswering([&] { result = RunHardeningCheck(HardeningChildCommand, check, size, budget, HardeningTimeLimitMs); });
      // A child that Stop ended tells nothing of the manager.
      if (StopRequested) break;
      results.push_back(result);
      const std::string line = FormatHardeningLine(result);
      AppendMemoLine(MemoValidation, line);
      EchoLine(line);
      RunProgressBar->setValue(static_cast<int>(results.size()));
    }
  }
  const std::string end = StopRequested ? std::string("Hardening checks stopped")
                                        : std::string(MMName) + ": " + FormatHardeningSummary(results);
  AppendMemoLine(MemoValidation, end);
  EchoLine(end);
  lRunProgress->setText(StopRequested ? QStringLiteral("Hardening checks stopped") : QStringLiteral("Hardening checks done"));
  SetBusyCursor(false);
  const QString time = QStringLiteral("Hardening Time: ") + FormatElapsedTime(commandTimer_.elapsed(), QLocale());
  RunTimeEdit->setText(StopRequested ? QStringLiteral("Stopped; ") + time : time);
}
