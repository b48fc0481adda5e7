// The worker threads of the two multi-threaded validations.
#pragma once
#include "platform/Thread.h"

// Runs six checks of arrays and strings in order and stops at the first that fails;
// Passed is true only when all six passed.
class TMultiThreadValidateThread : public TThread {
 public:
  using TThread::TThread;
  bool Passed = false;

 protected:
  void Execute() override;
};

// Resizes 256 strings at random, each only ever holding copies of the character whose
// code is its index; returns 1 when none was corrupted, 0 otherwise.
class TValidate28Thread : public TThread {
 public:
  using TThread::TThread;

 protected:
  void Execute() override;
};
