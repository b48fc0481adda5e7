// The validation component: runs the normal, the extra and the contract list of
// validation procedures, reports every step, and collects the names of the failed ones.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Object.h"

class TMMValidation;

// A validation procedure: true for pass, false for fail; it may also raise an error,
// which counts as a failure. It is handed the component, which it does not use.
using TValidationProcedure = bool (*)(TMMValidation& validation);

// Called before each validation with its name and the failures so far.
using TValidationProgressEvent =
    std::function<void(const std::string& validationName, const std::string& failedSoFar)>;

// Called after a validation whose child process ended abnormally (a signal, the time
// limit, no report) with a short text for that validation's progress line.
using TValidationNoteEvent = std::function<void(const std::string& validationName, const std::string& note)>;

// The budget of a child that must run out of address space: the 2 GiB of the 32-bit
// process whose address space the exhaustion plans (3.3 to 4.2 GB) were sized to
// exceed. A larger budget lets a manager pass them without ever running out.
constexpr std::uint64_t ExhaustionBudgetBytes = 2ull << 30;

// One step of a list: the procedure and the pause after it; in its child, the budget
// (0: the one every child gets) and what gives the heap a history first (or null);
// the one-line purpose shown beside its name.
struct TValidationStep {
  const char* Name;
  TValidationProcedure Procedure;
  std::uint32_t PauseMs;
  std::uint64_t ChildBudgetBytes = 0;
  void (*PrepareHeap)() = nullptr;
  const char* Purpose = nullptr;
};

// The normal list (31 steps) and the extra list (6 steps), in the order of running.
const std::vector<TValidationStep>& NormalValidationList();
const std::vector<TValidationStep>& ExtraValidationList();

// The step or the procedure of a validation of any list (the contract list's too), or null for an unknown name.
const TValidationStep* FindValidationStep(const std::string& name);
TValidationProcedure FindValidationProcedure(const std::string& name);

// The budget of a validation's child, given the budget every child gets: the step's
// own where it has one and that is smaller.
std::uint64_t ValidationChildBudget(const std::string& name, std::uint64_t childBudget);

// The progress line of a step: "Running %s..." while nothing failed, otherwise
// "Running %s... - Failed: %s" with the failures so far.
std::string FormatValidationProgress(const std::string& validationName, const std::string& failedSoFar);

// Runs a procedure under an error trap that catches every kind of error: a false
// result or an error is a failure.
bool RunValidationProcedure(TMMValidation& validation, TValidationProcedure procedure);

class TMMValidation : public TObject {
 public:
  // Runs every validation in a child process of the running executable.
  TMMValidation();

  TValidationProgressEvent OnProgress;
  TValidationNoteEvent OnNote;

  // Names of the failed validations of the current run, each followed by ";".
  std::string FailedValidations;

  // Empty FailedValidations, run the list, and return FailedValidations.
  std::string RunValidations();
  std::string RunExtraValidations();
  std::string RunContractValidations();

  // One step: progress event, the procedure under an error trap (in a child process
  // unless ChildCommand is empty), the failure entry.
  void RunValidation(const std::string& name, TValidationProcedure procedure);

  // The command that runs one validation in a child process; the validation's name
  // and the generator's seed are appended. Empty: procedures run in this process.
  std::vector<std::string> ChildCommand;
  // A child that runs longer is ended and its validation fails.
  std::uint32_t ChildTimeLimitMs = 30u * 60u * 1000u;
  // The pause between steps of a list: a settle pause of the calling thread, as long
  // as QUILLBAR_PAUSES makes it.
  std::function<void(std::uint32_t ms)> Pause;

 private:
  std::string RunList(const std::vector<TValidationStep>& list);
  bool RunInChildProcess(const std::string& name);
};
