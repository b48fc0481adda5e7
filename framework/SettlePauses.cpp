/*
 * Works out how long to wait for things to settle and sleeps through SettleSleep, a pointer that
 * can be set to another function. SettlePause scales a full length by QUILLBAR_PAUSES.
 * BenchmarkSettlePause first asks whether an idle second already taken stands in for the wait, a
 * flag that IdleSecondTaken sets and one question uses up.
 */
#include "framework/SettlePauses.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/Errors.h"

void (*SettleSleep)(std::uint32_t ms) = &Sleep;

TPauses ConfiguredPauses() {
  const char* setting = std::getenv("QUILLBAR_PAUSES");
  const std::string value = setting == nullptr ? "" : setting;
  if (value == "" || value == "full") return TPauses::Full;
  if (value == "short") return TPauses::Short;
  if (value == "none") return TPauses::None;
  throw EQuillbarError("Invalid value in QUILLBAR_PAUSES: '" + value + "' (full, short or none)");
}

std::string PausesName(TPauses pauses) {
  switch (pauses) {
    case TPauses::Full: return "full";
    case TPauses::Short: return "short";
    case TPauses::None: break;
  }
  return "none";
}

std::string PausesLine(TPauses pauses) { return pauses == TPauses::Full ? "" : "Pauses: " + PausesName(pauses); }

std::uint32_t SettlePauseMs(std::uint32_t fullMs, TPauses pauses) {
  switch (pauses) {
    case TPauses::Full: return fullMs;
    // The minimum keeps the short setting from lengthening a pause that is already shorter.
    case TPauses::Short: return std::min(fullMs, ShortSettlePauseMs);
    case TPauses::None: break;
  }
  return 0;
}

// With 1000 ms wanted and 300.9 ms gone, spentMs is 300 and 700 ms are left. A start that is not
// positive, or not before now, gives the full length.
std::uint32_t PauseLeftMs(std::uint32_t lengthMs, std::int64_t sinceNs, std::int64_t nowNs) {
  if (sinceNs <= 0 || nowNs <= sinceNs) return lengthMs;
  const std::int64_t spentMs = (nowNs - sinceNs) / 1000000;
  // Comparing first keeps the unsigned subtraction from wrapping.
  return spentMs >= lengthMs ? 0 : lengthMs - static_cast<std::uint32_t>(spentMs);
}

void SettlePause(std::uint32_t fullMs) {
  const std::uint32_t ms = SettlePauseMs(fullMs, ConfiguredPauses());
  if (ms != 0) SettleSleep(ms);
}

namespace {

// Set by the thread that waited for the child, read by the one that pauses.
std::atomic<bool> idleSecondTaken{false};

}  // namespace

void IdleSecondTaken(bool taken) { idleSecondTaken = taken; }

// Reads and clears in one step, so one idle second replaces one pause at most.
bool IdleSecondStandsInForPause() { return idleSecondTaken.exchange(false); }

void BenchmarkSettlePause() {
  if (!IdleSecondStandsInForPause()) SettlePause(BenchmarkSettlePauseMs);
}

bool IdleSampleWanted(TPauses pauses) {
  const char* setting = std::getenv("QUILLBAR_IDLE_SAMPLE");
  const std::string value = setting == nullptr ? "" : setting;
  if (value == "on") return true;
  if (value == "off") return false;
  if (value != "") throw EQuillbarError("Invalid value in QUILLBAR_IDLE_SAMPLE: '" + value + "' (on or off)");
  // With no setting of its own, the idle sample is taken only under full pauses.
  return pauses == TPauses::Full;
}
