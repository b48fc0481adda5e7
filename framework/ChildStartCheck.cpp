/*
 * Tests whether the memory manager can allocate at all under the address-space budget, by running
 * a short trial in a child process. The parent passes the budget to the child, which allocates,
 * reports one line and exits; the parent turns any other ending into a message for the user.
 */
#include "framework/ChildStartCheck.h"

#include <cstdio>

#include "framework/BuildNames.h"
#include "platform/AddressSpace.h"
#include "platform/Files.h"
#include "platform/MemoryManager.h"
#include "platform/Process.h"

namespace {

constexpr const char* StartedLine = "started\n";
constexpr std::uint32_t StartCheckTimeLimitMs = 60000;

}  // namespace

int RunStartCheckChild() {
  void* blocks[64];
  int count = 0;
  // Sizes 16, 24, 36, 54, 81, ... (each half again the last) up to 1 MiB.
  for (std::size_t size = 16; size <= (std::size_t(1) << 20) && count < 64; size += size / 2) {
    // The sizes up to 1 MiB number 28, so the array's 64 places suffice. The blocks are all held
    // until the last is allocated.
    blocks[count] = MemoryManager.Allocate(size);
    if (blocks[count] == nullptr) return 1;
    static_cast<char*>(blocks[count++])[0] = 1;
  }
  for (int i = 0; i < count; ++i) MemoryManager.Free(blocks[i]);
  WriteStandardOutput(StartedLine, sizeof "started\n" - 1);
  EndProcessNow(0);  // no exit handlers: nothing of the manager's own runs after the check
}

std::string CannotStartMessage(const std::string& manager, std::uint64_t budgetBytes) {
  char budget[32];
  if (budgetBytes >= (1ull << 30))
    std::snprintf(budget, sizeof budget, "%.1f GiB", static_cast<double>(budgetBytes) / (1ull << 30));
  else
    std::snprintf(budget, sizeof budget, "%.1f MiB", static_cast<double>(budgetBytes) / (1ull << 20));
  return manager + " cannot start under the " + budget +
         " address-space budget (it reserves its address space up front): set QUILLBAR_ADDRESS_SPACE=unlimited "
         "and compare by resident memory (--memory resident)";
}

std::string WhyChildCannotStart(const std::vector<std::string>& command) {
  const std::uint64_t budget = ConfiguredAddressSpaceBudget();
  // This value stands for no budget, so no child is started.
  if (budget == UINT64_MAX) return {};
  const TProcessOutcome outcome = RunProcess(command, {AddressSpaceSetting(budget)}, StartCheckTimeLimitMs);
  // Exit code 0 isn't enough: the output must be exactly the started line, so extra text counts as
  // a failure too.
  if (!outcome.TimedOut && outcome.ExitCode == 0 && outcome.Output == StartedLine) return {};
  return CannotStartMessage(MMName, budget);
}

std::vector<std::string> OwnStartCheckCommand() { return {ProgramPath(), StartCheckChildOption}; }
