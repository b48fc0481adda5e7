/*
 * Turns page protection and single stepping into an access log. Arm closes the pages, OnFault logs
 * an access and opens them for one instruction, and OnTrap closes them again, until Disarm opens
 * them for good and returns the log. The handlers receive no object, so the constructor and
 * PlaceBlock publish the region and block in file-level variables. PlaceBlock has to come before
 * Arm, since offsets are measured from its block.
 */
#include "tests/support/AccessTracer.h"

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

namespace {

constexpr int MaxAccesses = 4096;
constexpr greg_t TrapFlag = 0x100;
constexpr greg_t WriteFault = 0x2;

// Shared with the signal handlers: plain words, no allocation.
unsigned char* TracedRegion = nullptr;
std::size_t TracedLength = 0;
unsigned char* TracedBlock = nullptr;
volatile sig_atomic_t TracerArmed = 0;
volatile sig_atomic_t Stepping = 0;
TAccessTracer::TAccess Accesses[MaxAccesses];
std::atomic<int> AccessCount{0};
struct sigaction SavedSegv, SavedTrap;

void OnFault(int, siginfo_t* info, void* context) {
  auto* address = static_cast<unsigned char*>(info->si_addr);
  if (!TracerArmed || address < TracedRegion || address >= TracedRegion + TracedLength) {
    sigaction(SIGSEGV, &SavedSegv, nullptr);  // a real fault: let it happen again, unhandled
    return;
  }
  auto* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  const int n = AccessCount.load(std::memory_order_relaxed);
  // With 4096-byte pages and a 16-byte block, the block starts at region + 4080, so a touch of the
  // guard page's first byte logs offset 16, and one just before the block logs -1. Once the array
  // is full only the count grows.
  if (n < MaxAccesses) Accesses[n] = {address - TracedBlock, (registers[REG_ERR] & WriteFault) != 0};
  AccessCount.store(n + 1, std::memory_order_relaxed);
  mprotect(TracedRegion, TracedLength, PROT_READ | PROT_WRITE);
  // The flag is set in the saved registers, so it takes effect when the handler returns: the
  // faulting instruction runs again, now with open pages, and then traps.
  registers[REG_EFL] |= TrapFlag;
  Stepping = 1;
}

void OnTrap(int, siginfo_t*, void* context) {
  if (!Stepping) {
    sigaction(SIGTRAP, &SavedTrap, nullptr);
    return;
  }
  auto* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  registers[REG_EFL] &= ~TrapFlag;
  Stepping = 0;
  if (TracerArmed) mprotect(TracedRegion, TracedLength, PROT_NONE);
}

}  // namespace

TAccessTracer::TAccessTracer() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
  void* region = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) throw std::runtime_error("the tracer cannot map its pages");
  region_ = static_cast<unsigned char*>(region);
  TracedRegion = region_;
  TracedLength = 2 * page_;
  struct sigaction action {};
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  action.sa_sigaction = &OnFault;
  sigaction(SIGSEGV, &action, &SavedSegv);
  action.sa_sigaction = &OnTrap;
  sigaction(SIGTRAP, &action, &SavedTrap);
}

TAccessTracer::~TAccessTracer() {
  Disarm();
  sigaction(SIGSEGV, &SavedSegv, nullptr);
  sigaction(SIGTRAP, &SavedTrap, nullptr);
  munmap(region_, 2 * page_);
  TracedRegion = nullptr;
  TracedBlock = nullptr;
}

unsigned char* TAccessTracer::PlaceBlock(std::size_t size) {
  if (size > page_) throw std::invalid_argument("a traced block fits in one page");
  size_ = size;
  block_ = region_ + page_ - size;
  TracedBlock = block_;
  return block_;
}

void TAccessTracer::Arm() {
  AccessCount.store(0);
  // The flag must be set before the pages close, because OnFault treats a fault with the flag
  // clear as a real one.
  TracerArmed = 1;
  mprotect(region_, 2 * page_, PROT_NONE);
}

std::vector<TAccessTracer::TAccess> TAccessTracer::Disarm() {
  TracerArmed = 0;
  mprotect(region_, 2 * page_, PROT_READ | PROT_WRITE);
  // The count can exceed the array, so the copy stops at MaxAccesses.
  const int n = AccessCount.load() < MaxAccesses ? AccessCount.load() : MaxAccesses;
  return {Accesses, Accesses + n};
}

bool TAccessTracer::Armed() const { return TracerArmed != 0; }
