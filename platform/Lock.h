// A mutual-exclusion lock for benchmarks whose shape is a shared structure behind a
// lock; it allocates nothing.
#pragma once
#include <pthread.h>

class TLock {
 public:
  TLock();
  ~TLock();
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;
  void Acquire();
  void Release();

 private:
  pthread_mutex_t mutex_;
};

// Holds the lock while it lives.
class TLockGuard {
 public:
  explicit TLockGuard(TLock& lock) : lock_(lock) { lock_.Acquire(); }
  ~TLockGuard() { lock_.Release(); }
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;

 private:
  TLock& lock_;
};
