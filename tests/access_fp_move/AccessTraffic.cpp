/*
 * Serializes the memory calls of a multi-threaded run and turns the base table's log into flat
 * records that tests can compare. Each allocation, free and resize holds one mutex while the base
 * class does the work. A hook that runs during such a call must not call back into the table or
 * take a usage point on the same thread, as the mutex is not recursive.
 */
#include "tests/access_fp_move/AccessTraffic.h"

#include <gtest/gtest.h>

#include <limits>

namespace AccessTest {

TAccessTraffic::TAccessTraffic()
    : TCountingTraffic({.LoggedCalls = std::numeric_limits<std::size_t>::max(), .FollowLive = true}) {}

TAccessTraffic::~TAccessTraffic() { EXPECT_EQ(StrayBlocks(), 0u) << "frees or resizes of blocks not handed out"; }

std::vector<TAccessTraffic::TCall> TAccessTraffic::Log() const {
  std::vector<TCall> calls;
  for (const TLoggedCall& logged : TCountingTraffic::Log()) {
    const TMMCall& call = logged.Call;
    calls.push_back({call.Kind, call.Size, call.In, call.Out, logged.Thread, logged.Owner});
  }
  return calls;
}

std::vector<TAccessTraffic::TCall> TAccessTraffic::WorkerCalls() const {
  std::vector<TCall> calls;
  // A block allocated by thread 0 and freed by worker 1 has Owner 0 and is dropped; an allocation
  // has its own thread as Owner and stays.
  for (const TCall& call : Log())
    if (call.Thread != 0 && call.Owner == call.Thread) calls.push_back(call);
  return calls;
}

TAccessTraffic::TPoint TAccessTraffic::Here() const {
  // Held over both readings, so that no call falls between the log length and the count of live
  // blocks.
  std::lock_guard<std::mutex> lock(oneCall_);
  const int thread = CallingThread();
  return {thread, TCountingTraffic::Log().size(),
          LiveBlocksWhere([thread](const TBlock& block) { return block.Thread == thread; })};
}

void TAccessTraffic::Releasing(const TRequest& request, const TBlock& block) {
  const auto& hook = request.Kind == TMMCallKind::Free ? BeforeFree : BeforeResize;
  if (hook) hook(request.In, block.Size);
}

void* TAccessTraffic::DoAllocate(NativeUInt size) {
  std::lock_guard<std::mutex> lock(oneCall_);
  return TCountingTraffic::DoAllocate(size);
}

int TAccessTraffic::DoFree(void* p) {
  std::lock_guard<std::mutex> lock(oneCall_);
  return TCountingTraffic::DoFree(p);
}

void* TAccessTraffic::DoResize(void* p, NativeUInt size) {
  std::lock_guard<std::mutex> lock(oneCall_);
  return TCountingTraffic::DoResize(p, size);
}

void* TAccessTraffic::DoAllocateZeroed(NativeUInt size) {
  std::lock_guard<std::mutex> lock(oneCall_);
  return TCountingTraffic::DoAllocateZeroed(size);
}

std::size_t CountOf(const std::vector<TAccessTraffic::TCall>& calls, TMMCallKind kind) {
  std::size_t n = 0;
  for (const auto& call : calls) n += call.Kind == kind;
  return n;
}

std::string TRunOutcome::Message() const {
  if (!Error) return "";
  try {
    // An exception_ptr can be read only by rethrowing it; an error not derived from std::exception
    // passes on to the caller.
    std::rethrow_exception(Error);
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace AccessTest
