// Whether the manager can start a measuring child under the address-space budget at
// all: some managers reserve their address space up front and fail their first
// allocation under any budget. The check runs once, before any benchmark, so that the
// user reads why once instead of one "without a result" line per benchmark.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The hidden console option of the checking child.
constexpr const char* StartCheckChildOption = "--start-check-child";

// Child side: allocates and frees blocks of every size class from 16 bytes to 1 MiB
// through the entry-point table, writes "started" on standard output and ends the
// process at once with exit code 0; 1 when an allocation fails.
int RunStartCheckChild();

// Parent side: runs command (this executable and the option) under the configured
// budget; empty when the child started and allocated, otherwise the message that says
// what to do. Nothing is checked without a budget.
std::string WhyChildCannotStart(const std::vector<std::string>& command);

// The message for a manager that cannot start under a budget of that many bytes.
std::string CannotStartMessage(const std::string& manager, std::uint64_t budgetBytes);

// This executable and the option.
std::vector<std::string> OwnStartCheckCommand();
