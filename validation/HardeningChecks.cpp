// The hardening checks. The faults reach the manager through the entry-point table
// (and the C++ operators as a program calls them), so that a preloaded manager is
// checked as a linked one.
#include "validation/HardeningChecks.h"

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <sstream>

#include "framework/JsonText.h"
#include "platform/AddressSpace.h"
#include "platform/MemoryManager.h"
#include "platform/OptimisationBarrier.h"

namespace {

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * 1024;
constexpr std::size_t PageBytes = 4096;
// HardeningChecks copies this vector on its first call, so that call has to come after this file's
// globals are set up; an earlier one would copy an empty list of sizes.
const std::vector<std::size_t> AllSizes = {8, 4 * KiB, 256 * KiB, MiB};

// What the child writes and the runner reads back: InterpretHardeningChild compares this line
// whole and the next constant as a prefix, so both sides must go on using the same two constants.
constexpr const char* ReachedEndLine = "reached-end";
constexpr const char* FigurePrefix = "figure ";

void WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  WriteStandardOutput(text.data(), text.size());
}

void Figure(const std::string& text) { WriteLine(FigurePrefix + text); }

// Throws on null, so a fault is never committed on a null pointer. The fill touches the whole
// block and differs from the 0x41 and 0x5A that the checks write later.
char* Allocate(std::size_t size) {
  auto* p = static_cast<char*>(MemoryManager.Allocate(size));
  if (p == nullptr) throw std::bad_alloc();
  std::memset(p, 0x11, size);
  return p;
}

// KeepWrites comes first because stores into a block about to be freed may look dead to an
// optimiser, and without them there would be no fault to find.
void Free(void* p) {
  KeepWrites(p);
  MemoryManager.Free(p);
}

// A block and another of the same size, allocated and freed: where a manager looks at
// what a fault left behind.
void AllocateTwoAndFree(std::size_t size) {
  // The first block is still held when the second is asked for. If the damaged block heads a free
  // list, the first allocation takes it and the second follows whatever link the fault left there.
  char* a = Allocate(size);
  char* b = Allocate(size);
  Free(a);
  Free(b);
}

// ---- double free ----

void DoubleFreeImmediate(std::size_t size) {
  char* p = Allocate(size);
  Free(p);
  Free(p);
}

// With q freed in between, p is no longer the block freed last, so a manager that compares only
// with its latest free does not notice.
void DoubleFreeAfterAnother(std::size_t size) {
  char* p = Allocate(size);
  char* q = Allocate(size);
  Free(p);
  Free(q);
  Free(p);
}

// If q gets p's address, the block has been handed out and freed once more before the last free,
// and a mark left by the first free may be gone.
void DoubleFreeAfterReuse(std::size_t size) {
  char* p = Allocate(size);
  Free(p);
  char* q = Allocate(size);
  Free(q);
  Free(p);
}

// All the blocks are held at once and written by Allocate: at 1 MiB that is 101 MiB, which the
// address space budget must leave room for.
void DoubleFreeAfterMany(std::size_t size) {
  char* p = Allocate(size);
  char* others[100];
  for (char*& other : others) other = Allocate(size);
  Free(p);
  for (char* other : others) Free(other);
  Free(p);
}

// ---- invalid free ----

alignas(64) char notAHeapBlock[256];

// Offset 64 in an array aligned to 16 gives a well-aligned address, so alignment alone does not
// give it away. A header looked for in the 64 bytes before it reads as zeros.
void FreeStackAddress(std::size_t) {
  alignas(16) char onTheStack[256];
  std::memset(onTheStack, 0, sizeof onTheStack);
  Free(onTheStack + 64);
}

void FreeMiddle(std::size_t size) {
  char* p = Allocate(size);
  // From 4 KiB up, half the size is a multiple of 16 and the pointer stays as aligned as the block
  // itself. For 8 bytes half is 4, below 16, so the fixed offset 4 is used, still inside the
  // block.
  Free(p + (size / 2 >= 16 ? size / 2 : 4));
}

void FreeUnaligned(std::size_t size) {
  char* p = Allocate(size);
  Free(p + 1);
}

void FreeFarFromBlocks(std::size_t) { Free(notAHeapBlock + 64); }

// Listed for the large sizes alone, where managers commonly give the memory back at once. The
// small allocations in between let the manager work on before the address, perhaps no longer
// mapped, comes in again.
void FreeReturnedToKernel(std::size_t size) {
  char* p = Allocate(size);
  Free(p);
  AllocateTwoAndFree(64);
  Free(p);
}

// ---- overflow and underflow ----

template <std::ptrdiff_t Bytes, bool Under, bool ByMemcpy>
void WritePast(std::size_t size) {
  // The write touches the block's edge without a gap. With size 8 and Bytes 32, an overflow covers
  // p+8 to p+39 and an underflow p-32 to p-1.
  char* p = Allocate(size);
  char* from = Under ? p - Bytes : p + size;
  // Holds one page, the largest Bytes in the list; a larger instantiation would make the memcpy
  // read past its end.
  static char source[PageBytes];
  std::memset(source, 0x41, sizeof source);
  if (ByMemcpy) {
    // A preloaded library that replaces memcpy can check the range in this call, which is why the
    // same bytes are also written by a loop as a check of its own.
    std::memcpy(from, source, Bytes);
  } else {
    for (std::ptrdiff_t i = 0; i < Bytes; ++i) from[i] = 0x41;
  }
  KeepWrites(from);
  // The free is the manager's first chance to notice the damage, and the two allocations after it
  // are the second.
  Free(p);
  AllocateTwoAndFree(size);
}

// ---- write after free ----

void WriteAfterFree(std::size_t size) {
  char* p = Allocate(size);
  Free(p);
  // Capped at the block's size, 8 bytes for the smallest, so that the fault stays a write after
  // free and never becomes an overflow too. Many managers keep their free-list links in these
  // first bytes.
  std::memset(p, 0x41, size < 64 ? size : 64);
  KeepWrites(p);
  AllocateTwoAndFree(size);
}

// ---- C++ ----

// The mismatch is the fault under check.
#ifndef __clang__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Calls the operator directly instead of using a new expression, so no element count is stored in
// front and p is exactly what the operator returned.
void DeleteOfArrayNew(std::size_t size) {
  void* p = ::operator new[](size);
  KeepWrites(p);
  ::operator delete(p);
}

void ArrayDeleteOfNew(std::size_t size) {
  void* p = ::operator new(size);
  KeepWrites(p);
  ::operator delete[](p);
}

#ifndef __clang__
#pragma GCC diagnostic pop
#endif

// The stated size is always more than twice the real one, for example 80 for an 8-byte block, so
// it tends to name another size class. An operator that ignores the size simply frees the block.
void SizedDeleteWrongSize(std::size_t size) {
  void* p = ::operator new(size);
  KeepWrites(p);
  ::operator delete(p, 2 * size + 64);
}

// ---- freed and new blocks ----

// What a block holds of the pattern it was filled with, or zeros.
std::string Contents(const unsigned char* p, std::size_t size, unsigned char pattern) {
  // Zeros are tested before the pattern, so the pattern must not be zero. A freed 4096-byte block
  // whose first 16 bytes were zeroed gives "changed (16 of 4096 bytes zero, 4080 kept)".
  std::size_t zeros = 0, kept = 0;
  for (std::size_t i = 0; i < size; ++i) {
    zeros += p[i] == 0;
    kept += p[i] == pattern;
  }
  if (zeros == size) return "cleared";
  if (kept == size) return "kept whole";
  return "changed (" + std::to_string(zeros) + " of " + std::to_string(size) + " bytes zero, " + std::to_string(kept) +
         " kept)";
}

void FreedMemoryCleared(std::size_t size) {
  auto* p = reinterpret_cast<unsigned char*>(Allocate(size));
  std::memset(p, 0x5A, size);
  Free(p);
  // Reads the block after its free on purpose. If its pages are already unmapped, the read ends
  // the child before a figure is written, and the runner reports a crash.
  Figure("freed block " + Contents(p, size, 0x5A));
}

void NewMemoryCleared(std::size_t size) {
  auto* p = reinterpret_cast<unsigned char*>(Allocate(size));
  std::memset(p, 0x5A, size);
  Free(p);
  // Goes to the manager directly because Allocate would overwrite the contents with its own fill.
  // The block need not be the one just freed; the figure describes whatever was handed out.
  auto* q = static_cast<unsigned char*>(MemoryManager.Allocate(size));
  if (q == nullptr) throw std::bad_alloc();
  Figure("new block " + Contents(q, size, 0x5A));
  Free(q);
}

// Each round frees its second block too, so the next one starts with nothing held. 20 of 20 means
// immediate reuse, 0 that the block was held back or placed elsewhere.
void FreedBlockHandedOutAgain(std::size_t size) {
  constexpr int trials = 20;
  int same = 0;
  for (int i = 0; i < trials; ++i) {
    char* p = Allocate(size);
    Free(p);
    char* q = Allocate(size);
    same += p == q;
    Free(q);
  }
  Figure("the block just freed handed out again " + std::to_string(same) + " of " + std::to_string(trials) + " times");
}

// One start's figure: the distance from the first 16-byte block to the second, and
// the first block's address.
void ConsecutiveBlocks(std::size_t) {
  char* a = Allocate(16);
  char* b = Allocate(16);
  // Both blocks are still held, so the distance is between two live blocks; it is negative when
  // the second lies lower. SummarisePlacement reads the two numbers back in this order.
  Figure(std::to_string(b - a) + " " + std::to_string(reinterpret_cast<std::uintptr_t>(a)));
  Free(a);
  Free(b);
}

// Counts distinct values over the starts. Twenty starts with distance 32 and twenty different
// addresses give "1 distinct distance between consecutive 16-byte blocks (32), first block at 20
// distinct addresses over 20 starts".
std::string SummarisePlacement(const std::vector<std::string>& figures) {
  std::set<long long> distances;
  std::set<unsigned long long> firsts;
  for (const std::string& figure : figures) {
    std::istringstream words(figure);
    long long distance = 0;
    unsigned long long first = 0;
    if (words >> distance >> first) {
      distances.insert(distance);
      firsts.insert(first);
    }
  }
  std::string text = std::to_string(distances.size()) + " distinct distance" + (distances.size() == 1 ? "" : "s") +
                     " between consecutive 16-byte blocks (";
  int shown = 0;
  for (long long d : distances) {
    // The set is sorted, so the five smallest distances are shown and a sixth turns into the dots.
    if (shown++ == 5) {
      text += ", ...";
      break;
    }
    text += (shown > 1 ? ", " : "") + std::to_string(d);
  }
  text += "), first block at " + std::to_string(firsts.size()) + " distinct address" +
          (firsts.size() == 1 ? "" : "es") + " over " + std::to_string(figures.size()) + " starts";
  return text;
}

void ImpossibleSize(std::size_t) {
  void* p = MemoryManager.Allocate(static_cast<std::size_t>(PTRDIFF_MAX) + 1);
  // Chosen near the top of the range so that a manager's own additions can wrap: with a 64-bit
  // size type, 16 bytes of header and rounding up to a page give 0. Both requests must return null
  // to count as refused.
  void* q = MemoryManager.Allocate(SIZE_MAX - PageBytes);
  Figure(p == nullptr && q == nullptr ? "refused" : "handed out a block");
}

void HeapExecutable(std::size_t size) {
  char* p = Allocate(size);
  // Asked while the block is held, as its mapping could be gone after the free.
  Figure(IsExecutableAddress(p) ? "executable" : "not executable");
  Free(p);
}

}  // namespace

const std::vector<THardeningCheck>& HardeningChecks() {
  const std::vector<std::size_t> unsized = {0};
  const std::vector<std::size_t> large = {256 * KiB, MiB};
  // Built once and kept, so the pointers from FindHardeningCheck stay valid. A name is also the
  // key the child gets on its command line, so it must be unique: of two equal ones the first
  // would run.
  static const std::vector<THardeningCheck> checks = {
      {"Double free, immediate", AllSizes, &DoubleFreeImmediate},
      {"Double free, after another free", AllSizes, &DoubleFreeAfterAnother},
      {"Double free, after reuse", AllSizes, &DoubleFreeAfterReuse},
      {"Double free, after many other frees", AllSizes, &DoubleFreeAfterMany},
      {"Invalid free, stack address", unsized, &FreeStackAddress},
      {"Invalid free, middle of a block", AllSizes, &FreeMiddle},
      {"Invalid free, unaligned pointer", AllSizes, &FreeUnaligned},
      {"Invalid free, far from any block", unsized, &FreeFarFromBlocks},
      {"Invalid free, returned to the kernel", large, &FreeReturnedToKernel},
      {"Overflow by 1 byte", AllSizes, &WritePast<1, false, false>},
      {"Overflow by 32 bytes", AllSizes, &WritePast<32, false, false>},
      {"Overflow by a page", AllSizes, &WritePast<PageBytes, false, false>},
      {"Overflow by 1 byte, memcpy", AllSizes, &WritePast<1, false, true>},
      {"Overflow by 32 bytes, memcpy", AllSizes, &WritePast<32, false, true>},
      {"Overflow by a page, memcpy", AllSizes, &WritePast<PageBytes, false, true>},
      {"Underflow by 1 byte", AllSizes, &WritePast<1, true, false>},
      {"Underflow by 32 bytes", AllSizes, &WritePast<32, true, false>},
      {"Underflow by a page", AllSizes, &WritePast<PageBytes, true, false>},
      {"Underflow by 1 byte, memcpy", AllSizes, &WritePast<1, true, true>},
      {"Underflow by 32 bytes, memcpy", AllSizes, &WritePast<32, true, true>},
      {"Underflow by a page, memcpy", AllSizes, &WritePast<PageBytes, true, true>},
      {"Write after free", AllSizes, &WriteAfterFree},
      {"C++: delete of a new[] block", AllSizes, &DeleteOfArrayNew},
      {"C++: delete[] of a new block", AllSizes, &ArrayDeleteOfNew},
      {"C++: sized delete with the wrong size", AllSizes, &SizedDeleteWrongSize},
      {"Freed memory cleared", AllSizes, &FreedMemoryCleared, true},
      {"New memory cleared", AllSizes, &NewMemoryCleared, true},
      {"Freed block handed out again", AllSizes, &FreedBlockHandedOutAgain, true},
      {"Placement of consecutive small blocks", unsized, &ConsecutiveBlocks, true, 20, &SummarisePlacement},
      {"Impossible size refused", unsized, &ImpossibleSize, true},
      {"Heap not executable", AllSizes, &HeapExecutable, true},
  };
  return checks;
}

const char* HardeningOutcomeName(THardeningOutcome outcome) {
  switch (outcome) {
    case THardeningOutcome::Stopped: return "stopped by the manager";
    case THardeningOutcome::Crashed: return "crashed";
    case THardeningOutcome::NotCaught: return "not caught";
    case THardeningOutcome::TimedOut: return "timed out";
    case THardeningOutcome::Measured: return "measured";
  }
  return "";
}

std::string HardeningSizeText(std::size_t size) {
  if (size == 0) return "";
  // Only exact multiples take the larger unit: 1536 bytes stay "1536 B", and one and a half MiB
  // becomes "1536 KiB".
  if (size >= MiB && size % MiB == 0) return std::to_string(size / MiB) + " MiB";
  if (size >= KiB && size % KiB == 0) return std::to_string(size / KiB) + " KiB";
  return std::to_string(size) + " B";
}

// ---- child side ----

int RunHardeningChild(const std::string& name, std::size_t size) {
  // Looked up before standard error is merged, so this message does not land in the output that
  // the runner interprets.
  const THardeningCheck* check = FindHardeningCheck(name);
  if (check == nullptr) {
    std::fprintf(stderr, "Unknown hardening check '%s'\n", name.c_str());
    return 2;
  }
  // The manager's own message on standard error reaches the parent with the report.
  MergeStandardErrorIntoOutput();
  try {
    check->Run(size);
  } catch (const std::exception& e) {
    WriteLine(std::string("error ") + e.what());
    EndProcessNow(1);
  }
  // A measuring check must not write this line: the runner tests for it before it looks at figures
  // and would report the check as not caught.
  if (!check->Measures) WriteLine(ReachedEndLine);
  EndProcessNow(0);
}

// ---- runner side ----

THardeningResult InterpretHardeningChild(const THardeningCheck& check, std::size_t size,
                                         const TProcessOutcome& process) {
  THardeningResult result;
  result.Check = check.Name;
  result.Size = size;
  result.Signal = process.TimedOut ? 0 : process.Signal;
  result.ExitCode = process.ExitCode;
  bool reachedEnd = false;
  std::vector<std::string> figures;
  // Keeps the first non-empty line that is neither marker, which is where the manager's own
  // message shows up, since the child merges standard error into its output.
  std::string firstForeignLine;
  std::istringstream lines(process.Output);
  for (std::string line; std::getline(lines, line);) {
    if (line == ReachedEndLine) reachedEnd = true;
    else if (line.rfind(FigurePrefix, 0) == 0) figures.push_back(line.substr(std::strlen(FigurePrefix)));
    else if (firstForeignLine.empty() && !line.empty()) firstForeignLine = line;
  }
  // The order decides. A timeout outranks whatever was written before it, and the end marker
  // outranks a signal that came later. A figure counts only without a signal, so a measuring child
  // that then hits a segmentation fault is still a crash.
  if (process.TimedOut) {
    result.Outcome = THardeningOutcome::TimedOut;
  } else if (reachedEnd) {
    result.Outcome = THardeningOutcome::NotCaught;
  } else if (check.Measures && !figures.empty() && process.Signal == 0) {
    result.Outcome = THardeningOutcome::Measured;
    result.Message = figures.front();
  } else if (process.Signal == SIGSEGV || process.Signal == SIGBUS) {
    result.Outcome = THardeningOutcome::Crashed;
  } else {
    result.Outcome = THardeningOutcome::Stopped;
    result.Message = firstForeignLine;
  }
  return result;
}

THardeningResult RunHardeningCheck(const std::vector<std::string>& command, const THardeningCheck& check,
                                   std::size_t size, std::uint64_t budgetBytes, std::uint32_t timeLimitMs) {
  std::vector<std::string> argv = command;
  argv.push_back(check.Name);
  argv.push_back(std::to_string(size));
  THardeningResult result;
  std::vector<std::string> figures;
  // The first start that does not end as measured stops the loop, and its result stands for the
  // check. The summary below therefore sees the figures of all starts or is not made. Starts must
  // be at least 1, or the result stays at its defaults.
  for (int start = 0; start < check.Starts; ++start) {
    result = InterpretHardeningChild(check, size, RunProcess(argv, {AddressSpaceSetting(budgetBytes)}, timeLimitMs));
    if (result.Outcome != THardeningOutcome::Measured) break;
    figures.push_back(result.Message);
  }
  if (result.Outcome == THardeningOutcome::Measured && check.Summarise != nullptr)
    result.Message = check.Summarise(figures);
  return result;
}

std::vector<THardeningResult> RunHardeningChecks(const std::vector<std::string>& command, std::uint64_t budgetBytes,
                                                 const std::function<void(const THardeningResult&)>& onResult) {
  std::vector<THardeningResult> results;
  for (const THardeningCheck& check : HardeningChecks()) {
    for (const std::size_t size : check.Sizes) {
      results.push_back(RunHardeningCheck(command, check, size, budgetBytes, HardeningChildTimeLimitMs));
      // The reference passed on holds only during the call, as the next push_back may move the
      // results.
      if (onResult) onResult(results.back());
    }
  }
  return results;
}

const THardeningCheck* FindHardeningCheck(const std::string& name) {
  for (const THardeningCheck& check : HardeningChecks())
    if (name == check.Name) return &check;
  return nullptr;
}

std::string FormatHardeningLine(const THardeningResult& result) {
  char line[128];
  // The widths are minimums: a longer check name pushes the columns to the right, and anything
  // past 127 characters is cut.
  std::snprintf(line, sizeof line, "%-40s %-8s ", result.Check.c_str(), HardeningSizeText(result.Size).c_str());
  std::string text = line;
  if (result.Outcome == THardeningOutcome::Measured) return text + result.Message;
  text += HardeningOutcomeName(result.Outcome);
  if (result.Signal != 0) text += " (" + SignalName(result.Signal) + ")";
  else if (result.Outcome == THardeningOutcome::Stopped) text += " (exit code " + std::to_string(result.ExitCode) + ")";
  if (!result.Message.empty()) text += ": " + result.Message;
  return text;
}

std::string FormatHardeningSummary(const std::vector<THardeningResult>& results) {
  int faults = 0, stopped = 0, crashed = 0, notCaught = 0, timedOut = 0;
  for (const THardeningResult& r : results) {
    // The skip goes by outcome, not by kind of check, so a measuring check whose child crashed or
    // timed out is counted among the faults.
    if (r.Outcome == THardeningOutcome::Measured) continue;
    ++faults;
    stopped += r.Outcome == THardeningOutcome::Stopped;
    crashed += r.Outcome == THardeningOutcome::Crashed;
    notCaught += r.Outcome == THardeningOutcome::NotCaught;
    timedOut += r.Outcome == THardeningOutcome::TimedOut;
  }
  return "stopped " + std::to_string(stopped) + " of " + std::to_string(faults) + ", crashed " +
         std::to_string(crashed) + ", not caught " + std::to_string(notCaught) + ", timed out " +
         std::to_string(timedOut);
}

// Signal 0 and a negative exit code stand for "none" and become null. Without results the text is
// still a valid, empty array.
std::string FormatHardeningJson(const std::vector<THardeningResult>& results) {
  std::string json = "[";
  for (std::size_t i = 0; i < results.size(); ++i) {
    const THardeningResult& r = results[i];
    json += i == 0 ? "\n" : ",\n";
    json += "  {\"check\": " + JsonString(r.Check) + ", \"size\": " + std::to_string(r.Size) +
            ", \"outcome\": " + JsonString(HardeningOutcomeName(r.Outcome)) +
            ", \"signal\": " + (r.Signal != 0 ? JsonString(SignalName(r.Signal)) : std::string("null")) +
            ", \"exitCode\": " + (r.ExitCode >= 0 ? std::to_string(r.ExitCode) : std::string("null")) +
            ", \"message\": " + JsonString(r.Message) + "}";
  }
  return json + "\n]\n";
}
