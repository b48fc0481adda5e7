// Child processes: run a program, collect its standard output, end it after a time
// limit; names of the signals that can end one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TProcessOutcome {
  bool TimedOut = false;  // ended by us when the time limit ran out
  int ExitCode = -1;      // exit status, or -1 when a signal ended it
  int Signal = 0;         // the signal that ended it, or 0
  std::string Output;     // its standard output
};

// Runs argv (argv[0] is the program's path) with the inherited environment plus the
// "NAME=value" entries of extraEnvironment, standard input from /dev/null, standard
// error shared with this process. The child is killed when this process dies (or the
// calling thread ends). Raises the system's error when it cannot start.
TProcessOutcome RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                           std::uint32_t timeLimitMs);

// Ends at once (SIGKILL) every child that RunProcess is waiting for, from any thread:
// the user stopped the run. Their outcomes then tell the signal.
void KillRunningChildren();

// Forks this process: the child runs body and ends at once with its result (no exit
// handlers); this process waits at most timeLimitMs for it, then kills it. The child
// has only the calling thread, and whatever locks the other threads held at the fork.
// Raises the system's error when the fork fails.
TProcessOutcome RunForkedChild(int (*body)(), std::uint32_t timeLimitMs);

// From now on what the process writes on standard error goes to its standard output,
// so that a parent that reads the output reads a manager's own messages there too.
void MergeStandardErrorIntoOutput();

// True when the page that holds p is mapped executable.
bool IsExecutableAddress(const void* p);

// The file of the shared object that serves malloc in this process.
std::string LibraryServingMalloc();

// "SIGSEGV", "SIGABRT", ... ("signal 42" for one without a name).
std::string SignalName(int signal);

// True when the process stopped itself with abort(), as a manager's own check does.
bool EndedByAbort(const TProcessOutcome& outcome);

// Writes text to standard output with one system call per chunk, bypassing the C
// library's buffer, so that a report reaches the parent even if the process dies
// right after. Nothing is allocated.
void WriteStandardOutput(const char* text, std::size_t length);

// Ends the process at once with exitCode after flushing the C library's streams: no
// exit handlers, no static destructors, so the heap is not torn down block by block.
[[noreturn]] void EndProcessNow(int exitCode);
