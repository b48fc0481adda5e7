/*
 * Times heap calls by swapping the global entry-point table for one whose functions read the
 * counter on both sides of the wrapped call. Begin empties the histograms, sets the span's state
 * and installs the table last. Each thread then claims a slot at its first call and counts down to
 * its next timed one. End puts the old table back, works out the tick rate and merges the slots
 * into ladders. The span's state is global, so every Begin needs its End or Abandon before the
 * next.
 */
#include "framework/LatencyEntryPoints.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/MemoryManager.h"
#include "platform/PrivateMemory.h"
#include "platform/TimeStampCounter.h"

// Aligned so that the counts of two threads never fall in the same 64-byte cache line.
struct alignas(64) TLatencyRecorder::TThreadHistograms {
  TLatencyHistogram Kinds[3];  // allocate (zero-filled too), free, resize
  bool Shared = false;
};

namespace {

using TThreadHistograms = TLatencyRecorder::TThreadHistograms;

// The state of the span under way; written by Begin only, before the span's threads
// call.
TMemoryManagerEntryPoints wrapped{};
TThreadHistograms* histograms = nullptr;
std::size_t ownedSlots = 0;
std::uint32_t timedEvery = 1;
std::atomic<std::size_t> nextSlot{0};
std::atomic<std::uint32_t> generation{0};  // a new one at every Begin
bool recording = false;

// Each thread's histograms, claimed at its first call of a span, and its countdown to
// the next timed call.
struct TThreadState {
  TThreadHistograms* Histograms = nullptr;
  std::uint32_t Generation = 0;
  std::uint32_t Left = 0;
};
thread_local TThreadState threadState;

// Slots past the owned ones are clamped to the shared set: with 128 owned, the 129th and the 130th
// thread both get index 128. Left = 1 makes the countdown in Due reach 0 at once, so a thread's
// first call of a span is timed; with timedEvery at 3 it times calls 1, 4, 7.
[[gnu::noinline]] void Claim(TThreadState& state) {
  const std::size_t slot = nextSlot.fetch_add(1, std::memory_order_relaxed);
  state.Histograms = &histograms[std::min(slot, ownedSlots)];
  state.Generation = generation.load(std::memory_order_relaxed);
  state.Left = 1;
}

// The calling thread's histograms when this call is one to time, else null.
inline TThreadHistograms* Due() {
  TThreadState& state = threadState;
  if (state.Generation != generation.load(std::memory_order_relaxed)) [[unlikely]]
    Claim(state);
  if (--state.Left != 0) return nullptr;
  state.Left = timedEvery;
  return state.Histograms;
}

inline void File(TThreadHistograms* h, int kind, std::uint64_t ticks) {
  if (h->Shared) [[unlikely]]
    h->Kinds[kind].RecordShared(ticks);
  else
    h->Kinds[kind].Record(ticks);
}

void* TimedAllocate(std::size_t size) {
  TThreadHistograms* h = Due();
  if (h == nullptr) return wrapped.Allocate(size);
  const std::uint64_t t0 = ReadTimeStampCounterInline();
  void* p = wrapped.Allocate(size);
  const std::uint64_t t1 = ReadTimeStampCounterInline();
  File(h, 0, t1 - t0);
  return p;
}

void TimedFree(void* p) {
  TThreadHistograms* h = Due();
  if (h == nullptr) return wrapped.Free(p);
  const std::uint64_t t0 = ReadTimeStampCounterInline();
  wrapped.Free(p);
  const std::uint64_t t1 = ReadTimeStampCounterInline();
  File(h, 1, t1 - t0);
}

void* TimedResize(void* p, std::size_t size) {
  TThreadHistograms* h = Due();
  if (h == nullptr) return wrapped.Resize(p, size);
  const std::uint64_t t0 = ReadTimeStampCounterInline();
  void* q = wrapped.Resize(p, size);
  const std::uint64_t t1 = ReadTimeStampCounterInline();
  File(h, 2, t1 - t0);
  return q;
}

void* TimedAllocateZeroed(std::size_t count, std::size_t size) {
  TThreadHistograms* h = Due();
  if (h == nullptr) return wrapped.AllocateZeroed(count, size);
  const std::uint64_t t0 = ReadTimeStampCounterInline();
  void* p = wrapped.AllocateZeroed(count, size);
  const std::uint64_t t1 = ReadTimeStampCounterInline();
  File(h, 0, t1 - t0);
  return p;
}

constexpr TMemoryManagerEntryPoints TimedEntryPoints{&TimedAllocate, &TimedFree, &TimedResize, &TimedAllocateZeroed};

// The counter's rate is measured over at least this long.
constexpr std::int64_t RateSpanNs = 20000000;

TLatencyRecorder* activeRecorder = nullptr;

}  // namespace

// A zero for every is raised to 1, since a countdown started at 0 would wrap round at its next
// decrement. bytes_ and histograms_ are computed from slots_ and bytes_, so the members must stay
// declared in this order.
TLatencyRecorder::TLatencyRecorder(std::uint32_t every, std::size_t threadSlots)
    : every_(every == 0 ? 1 : every),
      slots_(threadSlots == 0 ? 1 : threadSlots),
      // The owned slots, the shared one, and one to merge into.
      bytes_((slots_ + 2) * sizeof(TThreadHistograms)),
      histograms_(static_cast<TThreadHistograms*>(MapPrivateMemory(bytes_))) {
  for (std::size_t i = 0; i < slots_ + 2; ++i) new (&histograms_[i]) TThreadHistograms;
  histograms_[slots_].Shared = true;
}

TLatencyRecorder::~TLatencyRecorder() { UnmapPrivateMemory(histograms_, bytes_); }

void TLatencyRecorder::Begin() {
  if (recording) throw EQuillbarError("A latency run is under way already");
  // Clears the owned sets and the shared one; the merging set is cleared in End.
  for (std::size_t i = 0; i <= slots_; ++i)
    for (TLatencyHistogram& h : histograms_[i].Kinds) h.Clear();
  wrapped = MemoryManager;
  histograms = histograms_;
  ownedSlots = slots_;
  timedEvery = every_;
  nextSlot.store(0, std::memory_order_relaxed);
  // The new number makes threads that still hold a slot of an earlier span claim again.
  generation.fetch_add(1, std::memory_order_release);
  recording = true;
  // Clock first, then counter, as in End: with the same order at both ends, the gap between the
  // two reads mostly cancels out of the rate.
  beginNs_ = QueryPerformanceCounter();
  beginTsc_ = ReadTimeStampCounter();
  MemoryManager = TimedEntryPoints;
}

// Needs a Begin before it, because whatever wrapped holds becomes the table.
void TLatencyRecorder::Abandon() {
  MemoryManager = wrapped;
  recording = false;
}

TLatencyFigures TLatencyRecorder::End() {
  Abandon();
  TLatencyFigures figures;
  figures.Every = every_;
  // Spins until the span is 20 ms old, so that the clock's own read cost weighs little in the
  // rate; a longer span passes straight through. 60,000,000 ticks over 20,000,000 ns give 3 ticks
  // per ns.
  std::int64_t ns = QueryPerformanceCounter();
  while (ns - beginNs_ < RateSpanNs) ns = QueryPerformanceCounter();
  const std::uint64_t tsc = ReadTimeStampCounter();
  figures.TicksPerNs = static_cast<double>(tsc - beginTsc_) / static_cast<double>(ns - beginNs_);
  figures.FloorNs = static_cast<double>(CounterFloorTicks()) / figures.TicksPerNs;
  // Scratch space that keeps the sums of an earlier End, hence the Clear. The total may overwrite
  // the allocations' sums because their ladder has been taken by then.
  TLatencyHistogram* merged = histograms_[slots_ + 1].Kinds;
  for (int kind = 0; kind < 3; ++kind) {
    merged[kind].Clear();
    for (std::size_t i = 0; i <= slots_; ++i) merged[kind].Add(histograms_[i].Kinds[kind]);
    figures.Kinds[kind] = LadderOf(merged[kind], figures.TicksPerNs);
  }
  // All kinds together: the allocations' merged histogram takes in the others.
  merged[0].Add(merged[1]);
  merged[0].Add(merged[2]);
  figures.Kinds[static_cast<std::size_t>(TLatencyKind::All)] = LadderOf(merged[0], figures.TicksPerNs);
  return figures;
}

TLatencyRecorder* ActiveLatencyRecorder() { return activeRecorder; }

void PrepareLatencyRecorder(std::uint32_t every) {
  // Static storage: the recorder itself takes nothing from the memory manager either.
  static TLatencyRecorder recorder(every);
  activeRecorder = &recorder;
}

std::uint64_t CounterFloorTicks() {
  std::uint64_t pairs[1001];
  for (std::uint64_t& ticks : pairs) {
    const std::uint64_t t0 = ReadTimeStampCounterInline();
    const std::uint64_t t1 = ReadTimeStampCounterInline();
    ticks = t1 - t0;
  }
  // Of 1001 readings, index 500 has 500 on either side, so a few pairs stretched by an
  // interruption do not move the result.
  std::nth_element(pairs, pairs + 500, pairs + 1001);
  return pairs[500];
}

std::optional<std::uint32_t> ParseLatencyEvery(const std::string& text) {
  // Seven digits are enough for the maximum and reach 9,999,999 at most, so the sum below cannot
  // overflow 32 bits. Leading zeros count as digits: 0000005 is 5, one zero more is refused.
  if (text.empty() || text.size() > 7) return std::nullopt;
  std::uint32_t every = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    every = every * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (every < 1 || every > MaximumLatencyEvery) return std::nullopt;
  return every;
}
