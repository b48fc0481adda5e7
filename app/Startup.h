// The start-up steps that run before any command or window.
#pragma once
#include <cstdint>
#include <string>

// Which processes bind the address-space budget: those that run the measured work
// (a benchmark or validation child, a test process). The window and the console
// commands only check the setting and hand it on to their children, so that their
// own threads never meet it.
enum class TBudgetUse { Apply, HandOn };

// Binds the manager, refuses to run when it does not serve the heap, lets writes
// beyond the file-size limit fail with their error instead of a signal, checks the
// address-space budget and sets it (TBudgetUse::Apply), checks the pauses setting, samples the start-up usage,
// seeds the generator, sets the copy routine's streaming threshold, builds the
// registry and the weights. Returns the refusal or error text, empty on success.
// Whether the process keeps the usage samples of its runs (a benchmark child, a test
// process); their buffer is made before the usage baselines are sampled.
enum class TTimelineUse { Keep, None };

// A latency run's child (latencyEvery > 0) also maps the histograms of its heap calls
// then, timing one call in latencyEvery.
std::string RunStartupSteps(TBudgetUse budget = TBudgetUse::Apply, TTimelineUse timeline = TTimelineUse::Keep,
                            std::uint32_t latencyEvery = 0);
