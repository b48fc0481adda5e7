/*
 * Sorts calls by kind around the memory manager: frees are noted beforehand, allocates and resizes
 * afterwards, and a followed block reaches Inspect while its old contents still exist.
 */
#include "tests/allocation_resize/ResizeTraffic.h"

// The benchmarks run on one thread: a request's ordinal on its thread counts all calls.
TResizeTraffic::TResizeTraffic(std::size_t followedCalls, std::size_t failAfter)
    : TCountingTraffic(
          {.LoggedCalls = followedCalls, .FollowLive = true, .FollowFirst = followedCalls, .CatchStrays = false}),
      followedCalls_(followedCalls) {
  FreedBlocks.reserve(1 << 20);
  // Frees use up ordinals too: with failAfter 3, the calls numbered 0 to 2 pass whatever their
  // kind.
  if (failAfter != Unlimited)
    Refuse = [failAfter](const TRequest& request) { return request.ThreadOrdinal >= failAfter; };
}

void TResizeTraffic::BeforeCall(const TRequest& request) {
  if (request.Kind == TMMCallKind::Free) FreedBlocks.push_back(request.In);
}

void TResizeTraffic::AfterCall(const TRequest& request, void* out) {
  if (request.Kind == TMMCallKind::Free) return;
  Last = {request.Kind, request.Size, request.In, out};
  // A resize result updates Last but is not announced as a new block.
  if (request.Kind == TMMCallKind::Allocate && out != nullptr && request.ThreadOrdinal < followedCalls_)
    Allocated(static_cast<unsigned char*>(out), request.Size);
}

void TResizeTraffic::Releasing(const TRequest& request, const TBlock& block) {
  FollowedResizes += request.Kind == TMMCallKind::Resize;
  ++Inspections;
  // On a resize, request.Size is the new size, so the block's recorded one bounds the readable
  // bytes.
  Inspect(static_cast<const unsigned char*>(request.In), block.Size);
}
