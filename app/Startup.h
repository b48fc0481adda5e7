// The start-up steps that run before any command or window.
#pragma once
#include <string>

// Binds the manager, refuses to run when it does not serve the heap, sets the
// address-space budget, samples the start-up usage, seeds the generator, sets the
// copy routine's streaming threshold, builds the registry and the weights. Returns
// the refusal or error text, empty on success.
std::string RunStartupSteps();
