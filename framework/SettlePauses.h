// The settle pauses that let the system calm down between and before measurements
// (after each benchmark, in a replay's construction, after a validation step), and
// the setting QUILLBAR_PAUSES that shortens or removes them: full (the default) keeps
// them whole, short makes each ShortSettlePauseMs, none leaves them out.
#pragma once
#include <cstdint>
#include <string>

enum class TPauses { Full, Short, None };

// Long enough for the kernel to take back the previous child's last blocks.
constexpr std::uint32_t ShortSettlePauseMs = 100;
// The pause after each benchmark run and between the runs of a batch.
constexpr std::uint32_t BenchmarkSettlePauseMs = 1000;

// The setting; an unknown value is an error naming the three choices.
TPauses ConfiguredPauses();
// "full", "short" or "none".
std::string PausesName(TPauses pauses);
// "Pauses: short" or "Pauses: none", the line the summary and the saved report add
// under their heading; empty for full pauses.
std::string PausesLine(TPauses pauses = ConfiguredPauses());

// The length of a pause that is fullMs long with full pauses.
std::uint32_t SettlePauseMs(std::uint32_t fullMs, TPauses pauses);
// Sleeps SettlePauseMs(fullMs, ConfiguredPauses()) through SettleSleep; a pause of 0
// sleeps not at all.
void SettlePause(std::uint32_t fullMs);

// What is left of a pause of lengthMs that began at sinceNs (performance-counter ns)
// when it is nowNs: the whole pause for no start (0) or a start still to come.
std::uint32_t PauseLeftMs(std::uint32_t lengthMs, std::int64_t sinceNs, std::int64_t nowNs);

// The pause after a benchmark run and between the runs of a batch: none when the run's
// child has just waited its idle second after the span, which stands in for it.
void BenchmarkSettlePause();
// Whether the last benchmark child waited the idle second; set by the measurement in
// a child, taken back by BenchmarkSettlePause and IdleSecondStandsInForPause.
void IdleSecondTaken(bool taken);
// True once after a child's idle second, then false until the next.
bool IdleSecondStandsInForPause();

// Whether children take the idle sample: QUILLBAR_IDLE_SAMPLE "on" or "off"; unset,
// only with full pauses, whose pause the idle second replaces (with short or no
// pauses it would make a batch longer). Any other value is an error naming the two.
bool IdleSampleWanted(TPauses pauses = ConfiguredPauses());

// The sleep of every settle pause (platform Sleep); tests count the pauses through it.
extern void (*SettleSleep)(std::uint32_t ms);
