/*
 * Holds the normal and the extra list of validation steps, finds a step by name in these and the
 * contract list, and runs a list to a string of failed names. RunList hands its steps one by one
 * to RunValidation, which calls the procedure in this process or, when a child command is set, has
 * a child process run the step by its name. Failures gather in FailedValidations, which RunList
 * clears at its start and returns at its end. The random seed travels to the child and back, so
 * the order of the steps decides which numbers each one draws.
 */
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
// Each step with its one-line purpose, which the window shows beside its name.

namespace {

// RunList waits this long after an exhaustion step whether it passed or failed; with five such
// steps the normal list spends 50 seconds in pauses.
constexpr std::uint32_t PauseAfterExhaustionMs = 10000;

}  // namespace

// The two numbers after the procedure are the pause and the child's own budget; 0 means no pause
// and no budget of its own. The exhaustion steps stand last, out of number order. Moving or adding
// a step can change the random numbers that later steps draw, as the seed runs on through the
// list.
const std::vector<TValidationStep>& NormalValidationList() {
  static const std::vector<TValidationStep> list = {
      {"Validate1", &Validate1, 0, 0, nullptr, "a one-byte array can be had"},
      {"Validate2", &Validate2, 0, 0, nullptr, "two one-byte arrays get different addresses"},
      {"Validate3", &Validate3, 0, 0, &PrepareHeapForValidate3, "growing a one-byte array keeps its byte"},
      {"Validate4", &Validate4, 0, 0, &PrepareHeapForValidate4, "a zero-filled block of 32,000 bytes holds only zeros"},
      {"Validate5", &Validate5, 0, 0, nullptr, "a 64,000-byte array made and freed 100,000 times"},
      {"Validate6", &Validate6, 0, 0, nullptr, "a 40,000-byte block allocated and freed 200,000 times"},
      {"Validate7", &Validate7, 0, 0, nullptr, "ten 1-byte blocks never overlap"},
      {"Validate8", &Validate8, 0, 0, nullptr, "ten 2-byte blocks never overlap"},
      {"Validate9", &Validate9, 0, 0, nullptr, "2,000 blocks of each size from 1 to 3,000 bytes never overlap"},
      {"Validate10", &Validate10, 0, 0, nullptr, "a 1,000,000-byte array is 4-byte aligned"},
      {"Validate11", &Validate11, 0, 0, nullptr, "strings and a growing array keep their contents side by side"},
      {"Validate12", &Validate12, 0, 0, nullptr, "a two-dimensional array keeps its contents while it grows"},
      {"Validate14", &Validate14, 0, 0, nullptr, "arrays of 10 to 100 KiB are 4-byte aligned"},
      {"Validate17", &Validate17, 0, 0, nullptr, "a 256,000,000-byte array can be had"},
      {"Validate19", &Validate19, 0, 0, nullptr, "many blocks keep self-describing contents"},
      {"Validate21", &Validate21, 0, 0, nullptr, "contents survive growing past 1 MiB and shrinking back"},
      {"Validate22", &Validate22, 0, 0, nullptr, "contents survive doubling growth up to 50 MiB"},
      {"Validate24", &Validate24, 0, 0, nullptr, "repeated work does not make the address space creep"},
      {"Validate25", &Validate25, 0, 0, nullptr, "four threads at four priorities allocate, resize and check"},
      {"Validate26", &Validate26, 0, 0, nullptr, "a shrinking array and strings keep their contents"},
      {"Validate28", &Validate28, 0, 0, nullptr, "six threads resizing strings never corrupt each other"},
      {"Validate34", &Validate34, 0, 0, nullptr, "resizing to the same size keeps the block in place (rising sizes)"},
      {"Validate35", &Validate35, 0, 0, nullptr, "resizing to the same size keeps the block in place (falling sizes)"},
      {"Validate36", &Validate36, 0, 0, nullptr,
       "resizing twice to the same size keeps the block in place (random first size)"},
      {"Validate37", &Validate37, 0, 0, nullptr, "resizing to the same size keeps the block in place (checked calls)"},
      {"Validate38", &Validate38, 0, 0, nullptr, "resizing any block twice to the same size keeps it in place"},
      {"Validate13", &Validate13, PauseAfterExhaustionMs, ExhaustionBudgetBytes, nullptr,
       "running out of address space with 16 KiB blocks raises out of memory"},
      {"Validate29", &Validate29, PauseAfterExhaustionMs, ExhaustionBudgetBytes, nullptr,
       "running out of address space with 160 KiB blocks raises out of memory"},
      {"Validate30", &Validate30, PauseAfterExhaustionMs, ExhaustionBudgetBytes, nullptr,
       "running out after a 512 MiB block, with 32 KiB blocks, raises out of memory"},
      {"Validate31", &Validate31, PauseAfterExhaustionMs, ExhaustionBudgetBytes, nullptr,
       "running out after a 512 MiB block, with 24 KiB blocks, raises out of memory"},
      {"Validate33", &Validate33, PauseAfterExhaustionMs, ExhaustionBudgetBytes, nullptr,
       "running out of address space with ever larger blocks raises out of memory"},
  };
  return list;
}

// Run by RunExtraValidations alone, so a failure here does not appear in the result of
// RunValidations. The steps have neither a pause nor a budget of their own.
const std::vector<TValidationStep>& ExtraValidationList() {
  static const std::vector<TValidationStep> list = {
      {"Validate15", &Validate15, 0, 0, nullptr, "a double free raises an error"},
      {"Validate16", &Validate16, 0, 0, nullptr,
       "a repeated double free raises an error and no block is handed out twice"},
      {"Validate18", &Validate18, 0, 0, nullptr, "arrays from 16 bytes to 100 MB are 16-byte aligned"},
      {"Validate20", &Validate20, 0, 0, nullptr, "a 1 GiB array can be had"},
      {"Validate27", &Validate27, 0, 0, nullptr, "unloading a library gives back the memory it leaked"},
      {"Validate32", &Validate32, 0, 0, nullptr, "blocks of random sizes up to 2 MiB are 16-byte aligned"},
  };
  return list;
}

// The lists are searched in this order and the first match wins, so a name must be unique across
// all three; a repeated one would make a child run the earlier step. The two lists above are
// function statics, so pointers into them stay valid until the program ends.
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

// A step's budget can only lower the caller's: a step with 2 GiB under a caller's 4 GiB gets 2,
// under a caller's 1 GiB it gets 1. An unknown name is no error here and keeps the caller's
// budget.
std::uint64_t ValidationChildBudget(const std::string& name, std::uint64_t childBudget) {
  const TValidationStep* step = FindValidationStep(name);
  if (step == nullptr || step->ChildBudgetBytes == 0) return childBudget;
  return std::min(step->ChildBudgetBytes, childBudget);
}

// The failed names arrive with their semicolons, so a text reads "Running Validate5... - Failed:
// Validate2;Validate3;".
std::string FormatValidationProgress(const std::string& validationName, const std::string& failedSoFar) {
  if (failedSoFar.empty()) return "Running " + validationName + "...";
  return "Running " + validationName + "... - Failed: " + failedSoFar;
}

// Catches whatever is thrown, including types not derived from std::exception. A segmentation
// fault is not an exception and still ends the process, which is what a child process per step
// contains.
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
  // Each list starts empty, so results of an earlier list do not carry over; the member keeps this
  // list's failures until the next run.
  FailedValidations.clear();
  for (const TValidationStep& step : list) {
    // Both name and procedure are passed because the two ways of running need different things: a
    // child can only be given the name, a run in this process needs the function.
    RunValidation(step.Name, step.Procedure);
    if (step.PauseMs != 0) Pause(step.PauseMs);
  }
  return FailedValidations;
}

void TMMValidation::RunValidation(const std::string& name, TValidationProcedure procedure) {
  // Called before the step runs, so the failures it is given are those of earlier steps.
  if (OnProgress) OnProgress(name, FailedValidations);
  // The constructor sets a child command, so running in this process takes clearing it first. That
  // way applies neither the time limit nor the address space budget, and a crash ends the whole
  // run.
  const bool passed = ChildCommand.empty() ? RunValidationProcedure(*this, procedure) : RunInChildProcess(name);
  // The semicolon follows each name, the last one included, and an empty string means that
  // everything passed.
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
    // A child that could not be run does not stop the list: the outcome keeps its defaults apart
    // from this note, and RunList goes on to the next step.
    outcome.Note = e.what();
  }
  // A child that ended before it could report leaves the seed where it stood, so the next step
  // starts from the same number as this one did.
  if (outcome.SeedReported) RandSeed.store(outcome.Seed);
  // Sent whether or not the step passed, so a note does not by itself mean a failure.
  if (!outcome.Note.empty() && OnNote) OnNote(name, outcome.Note);
  return outcome.Passed;
}
