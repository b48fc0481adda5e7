#include "tests/access_fp_move/AccessTraffic.h"

#include <cstdlib>
#include <cstring>

namespace AccessTest {

TAccessTraffic::TAccessTraffic() : mainThread_(std::this_thread::get_id()) {
  SetRecording(false);
  threads_[mainThread_] = 0;
  log_.reserve(1 << 14);
}

int TAccessTraffic::ThreadLocked() const {
  const auto inserted = threads_.emplace(std::this_thread::get_id(), static_cast<int>(threads_.size()));
  return inserted.first->second;
}

std::vector<TAccessTraffic::TCall> TAccessTraffic::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::vector<TAccessTraffic::TCall> TAccessTraffic::WorkerCalls() const {
  std::vector<TCall> calls;
  for (const TCall& call : Log())
    if (call.Thread != 0 && call.Owner == call.Thread) calls.push_back(call);
  return calls;
}

std::size_t TAccessTraffic::LiveBlocks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_.size();
}

TAccessTraffic::TPoint TAccessTraffic::Here() const {
  std::lock_guard<std::mutex> lock(mutex_);
  TPoint point{ThreadLocked(), log_.size(), 0};
  for (const auto& [block, info] : live_) point.LiveOfThread += info.Owner == point.Thread;
  return point;
}

void* TAccessTraffic::Serve(TMMCallKind kind, void* in, NativeUInt size) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int thread = ThreadLocked();
  TCall call{kind, size, in, nullptr, thread, thread};
  if (in != nullptr) {
    const auto block = live_.find(in);
    if (block == live_.end()) std::abort();  // a free or resize of a block not handed out
    call.Owner = block->second.Owner;
    if (kind == TMMCallKind::Free && BeforeFree) BeforeFree(in, block->second.Size);
    if (kind == TMMCallKind::Resize && BeforeResize) BeforeResize(in, block->second.Size);
  }
  if (kind == TMMCallKind::Free) {
    live_.erase(in);
    std::free(in);
  } else if (!(Refuse && Refuse(call))) {
    switch (kind) {
      case TMMCallKind::Allocate: call.Out = std::malloc(size); break;
      case TMMCallKind::AllocateZeroed: call.Out = std::calloc(1, size); break;
      default: call.Out = std::realloc(in, size); break;
    }
    if (call.Out != nullptr) {
      if (in != nullptr) live_.erase(in);
      live_[call.Out] = {size, call.Owner};
    }
  }
  log_.push_back(call);
  return call.Out;
}

void* TAccessTraffic::DoAllocate(NativeUInt size) { return Serve(TMMCallKind::Allocate, nullptr, size); }
int TAccessTraffic::DoFree(void* p) {
  Serve(TMMCallKind::Free, p, 0);
  return 0;
}
void* TAccessTraffic::DoResize(void* p, NativeUInt size) { return Serve(TMMCallKind::Resize, p, size); }
void* TAccessTraffic::DoAllocateZeroed(NativeUInt size) { return Serve(TMMCallKind::AllocateZeroed, nullptr, size); }

std::size_t CountOf(const std::vector<TAccessTraffic::TCall>& calls, TMMCallKind kind) {
  std::size_t n = 0;
  for (const auto& call : calls) n += call.Kind == kind;
  return n;
}

std::string TRunOutcome::Message() const {
  if (!Error) return "";
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace AccessTest
