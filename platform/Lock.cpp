#include "platform/Lock.h"

#include <cerrno>

#include "platform/Errors.h"

TLock::TLock() {
  if (const int error = pthread_mutex_init(&mutex_, nullptr)) throw EOSError(error, "Cannot create a lock");
}

TLock::~TLock() { pthread_mutex_destroy(&mutex_); }

// A default mutex fails only on misuse (a lock not initialised, or taken twice).
void TLock::Acquire() { pthread_mutex_lock(&mutex_); }
void TLock::Release() { pthread_mutex_unlock(&mutex_); }
