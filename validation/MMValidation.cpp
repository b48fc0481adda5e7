#include "validation/MMValidation.h"

#include <algorithm>

#include "framework/Random.h"
#include "framework/SettlePauses.h"
#include "platform/AddressSpace.h"
#include "platform/Files.h"
#include "validation/ContractValidations.h"
#include "validation/ValidationChild.h"
#include "validation/ValidationProcedures.h"

// ---- the two lists ----

namespace {

constexpr std::uint32_t PauseAfterExhaustionMs = 10000;

}  // namespace

const std::vector<TValidationStep>& NormalValidationList() {
  static const std::vector<TValidationStep> list = {
      {"Validate1", &Validate1, 0},
      {"Validate2", &Validate2, 0},
      {"Validate3", &Validate3, 0, 0, &PrepareHeapForValidate3},
      {"Validate4", &Validate4, 0, 0, &PrepareHeapForValidate4},
      {"Validate5", &Validate5, 0},
      {"Validate6", &Validate6, 0},
      {"Validate7", &Validate7, 0},
      {"Validate8", &Validate8, 0},
      {"Validate9", &Validate9, 0},
      {"Validate10", &Validate10, 0},
      {"Validate11", &Validate11, 0},
      {"Validate12", &Validate12, 0},
      {"Validate14", &Validate14, 0},
      {"Validate17", &Validate17, 0},
      {"Validate19", &Validate19, 0},
      {"Validate21", &Validate21, 0},
      {"Validate22", &Validate22, 0},
      {"Validate24", &Validate24, 0},
      {"Validate25", &Validate25, 0},
      {"Validate26", &Validate26, 0},
      {"Validate28", &Validate28, 0},
      {"Validate34", &Validate34, 0},
      {"Validate35", &Validate35, 0},
      {"Validate36", &Validate36, 0},
      {"Validate37", &Validate37, 0},
      {"Validate38", &Validate38, 0},
      {"Validate13", &Validate13, PauseAfterExhaustionMs, ExhaustionBudgetBytes},
      {"Validate29", &Validate29, PauseAfterExhaustionMs, ExhaustionBudgetBytes},
      {"Validate30", &Validate30, PauseAfterExhaustionMs, ExhaustionBudgetBytes},
      {"Validate31", &Validate31, PauseAfterExhaustionMs, ExhaustionBudgetBytes},
      {"Validate33", &Validate33, PauseAfterExhaustionMs, ExhaustionBudgetBytes},
  };
  return list;
}

const std::vector<TValidationStep>& ExtraValidationList() {
  static const std::vector<TValidationStep> list = {
      {"Validate15", &Validate15, 0}, {"Validate16", &Validate16, 0}, {"Validate18", &Validate18, 0},
      {"Validate20", &Validate20, 0}, {"Validate27", &Validate27, 0}, {"Validate32", &Validate32, 0},
  };
  return list;
}

const TValidationStep* FindValidationStep(const std::string& name) {
  for (const auto* list : {&NormalValidationList(), &ExtraValidationList(), &ContractValidationList()})
    for (const TValidationStep& step : *list)
      if (name == step.Name) return &step;
  return nullptr;
}

TValidationProcedure FindValidationProcedure(const std::string& name) {
  const TValidationStep* step = FindValidationStep(name);
  return step == nullptr ? nullptr : step->Procedure;
}

std::uint64_t ValidationChildBudget(const std::string& name, std::uint64_t childBudget) {
  const TValidationStep* step = FindValidationStep(name);
  if (step == nullptr || step->ChildBudgetBytes == 0) return childBudget;
  return std::min(step->ChildBudgetBytes, childBudget);
}

std::string FormatValidationProgress(const std::string& validationName, const std::string& failedSoFar) {
  if (failedSoFar.empty()) return "Running " + validationName + "...";
  return "Running " + validationName + "... - Failed: " + failedSoFar;
}

bool RunValidationProcedure(TMMValidation& validation, TValidationProcedure procedure) {
  try {
    return procedure(validation);
  } catch (...) {
    // An error is a failure; its message is not shown.
    return false;
  }
}

// ---- the runner ----

TMMValidation::TMMValidation() : ChildCommand{ProgramPath(), ValidationChildOption}, Pause(&SettlePause) {}

std::string TMMValidation::RunValidations() { return RunList(NormalValidationList()); }

std::string TMMValidation::RunExtraValidations() { return RunList(ExtraValidationList()); }

std::string TMMValidation::RunContractValidations() { return RunList(ContractValidationList()); }

std::string TMMValidation::RunList(const std::vector<TValidationStep>& list) {
  FailedValidations.clear();
  for (const TValidationStep& step : list) {
    RunValidation(step.Name, step.Procedure);
    if (step.PauseMs != 0) Pause(step.PauseMs);
  }
  return FailedValidations;
}

void TMMValidation::RunValidation(const std::string& name, TValidationProcedure procedure) {
  if (OnProgress) OnProgress(name, FailedValidations);
  const bool passed = ChildCommand.empty() ? RunValidationProcedure(*this, procedure) : RunInChildProcess(name);
  if (!passed) FailedValidations += name + ";";
}

// The child draws from the generator where this process stands and hands back where
// it stopped, so that the list draws the same numbers as in one process.
bool TMMValidation::RunInChildProcess(const std::string& name) {
  TChildValidationOutcome outcome;
  try {
    // The configured budget, or the validation's own when that is smaller.
    const std::uint64_t budget = ValidationChildBudget(name, ConfiguredAddressSpaceBudget());
    outcome = RunValidationInChild(ChildCommand, name, RandSeed.load(), ChildTimeLimitMs, budget);
  } catch (const std::exception& e) {
    outcome.Note = e.what();
  }
  if (outcome.SeedReported) RandSeed.store(outcome.Seed);
  if (!outcome.Note.empty() && OnNote) OnNote(name, outcome.Note);
  return outcome.Passed;
}
