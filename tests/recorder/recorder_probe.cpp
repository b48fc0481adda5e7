// The recorder probe: plays the known sequence of ProbeScript.h from several
// threads, in strict turns, between two marker blocks, for the recorder tests.
//
// Before the sequence it rewrites its environment (the recorder must keep the
// settings it read at load), starts a copy of itself that records into the same
// file name (the copy must not disturb the log), and opens a helper library with
// RTLD_DEEPBIND (whose calls must still be recorded). It finally writes a line to
// standard output and standard error, which must never reach the log.
//
//   recorder_probe                   the whole sequence
//   recorder_probe --streams-closed  the same, started with descriptors 1 and 2
//                                    closed: exits with 4 if they were reused
//   recorder_probe --child           only allocations of the spawned child's sizes
//   recorder_probe --cancel          cancels a thread that allocates without pause;
//                                    exits with 5 if the heap hangs afterwards
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ProbeScript.h"

using namespace quillbar::probe;

extern char **environ;

namespace {

void *blocks[BlockCount];
std::atomic<int> turn{-1};
std::atomic<int> threadsReady{0};
std::atomic<bool> finished{false};
void *(*deepMalloc)(size_t);
void (*deepFree)(void *);

void fail(const char *what) {
  std::fprintf(stderr, "recorder_probe: %s\n", what);
  std::_Exit(3);
}

// Allocates count blocks of base + i % spread bytes, freeing each at once.
void allocateChildSizes(int count, int base, int spread) {
  for (int i = 0; i < count; i++) {
    void *volatile p = std::malloc((size_t)(base + i % spread));
    std::free(p);
  }
}

void forkChild() {
  pid_t pid = fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    allocateChildSizes(ForkChildBlocks, ForkChildSizeBase, 7);
    std::exit(0);  // runs the destructors, the recorder's included
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("fork child failed");
}

void perform(const Step &s) {
  static void *none;
  void *&b = s.block >= 0 ? blocks[s.block] : none;
  switch (s.op) {
    case Op::Malloc:
      b = std::malloc(s.a);
      break;
    case Op::Calloc:
      b = std::calloc(s.a, s.b);
      break;
    case Op::Realloc:
      b = std::realloc(b, s.a);
      break;
    case Op::ReallocArray:
      b = reallocarray(b, s.a, s.b);
      break;
    case Op::Free:
      std::free(b);
      b = nullptr;
      break;
    case Op::PosixMemalign:
      if (posix_memalign(&b, s.a, s.b) != 0) b = nullptr;
      break;
    case Op::AlignedAlloc:
      b = aligned_alloc(s.a, s.b);
      break;
    case Op::Memalign:
      b = memalign(s.a, s.b);
      break;
    case Op::Valloc:
      b = valloc(s.a);
      break;
    case Op::Pvalloc:
      b = pvalloc(s.a);
      break;
    case Op::New:
      b = ::operator new(s.a);
      break;
    case Op::NewArray:
      b = ::operator new[](s.a);
      break;
    case Op::NewAligned:
      b = ::operator new(s.b, std::align_val_t(s.a));
      break;
    case Op::Delete:
      ::operator delete(b);
      b = nullptr;
      break;
    case Op::DeleteArray:
      ::operator delete[](b);
      b = nullptr;
      break;
    case Op::DeleteAligned:
      ::operator delete(b, std::align_val_t(s.a));
      b = nullptr;
      break;
    case Op::DeepMalloc:
      b = deepMalloc(s.a);
      break;
    case Op::DeepFree:
      deepFree(b);
      b = nullptr;
      break;
    case Op::Fork:
      forkChild();
      break;
  }
  if (s.block >= 0 && b == nullptr && s.op != Op::Free && s.op != Op::Delete && s.op != Op::DeleteArray &&
      s.op != Op::DeleteAligned && s.op != Op::DeepFree &&
      !((s.op == Op::Realloc && s.a == 0) || (s.op == Op::ReallocArray && s.a * s.b == 0)))
    fail("an allocation of the script failed");
}

// Each thread plays its own steps, waiting for its turn; no heap call happens
// while it waits.
void *playThread(void *arg) {
  const int self = (int)(intptr_t)arg;
  const std::vector<Step> &steps = script();
  threadsReady.fetch_add(1);
  for (size_t i = 0; i < steps.size(); i++) {
    if (steps[i].thread != self) continue;
    while (turn.load(std::memory_order_acquire) != (int)i) sched_yield();
    perform(steps[i]);
    turn.store((int)i + 1, std::memory_order_release);
  }
  while (!finished.load(std::memory_order_acquire)) sched_yield();
  return nullptr;
}

const char *findEntry(const char *prefix) {
  for (char **e = environ; e && *e; e++)
    if (std::strncmp(*e, prefix, std::strlen(prefix)) == 0) return *e;
  return nullptr;
}

// A copy of this program started with the recorder and the same record file:
// its allocations must not reach the parent's log.
void spawnChild(const char *self) {
  const char *preload = findEntry("LD_PRELOAD=");
  const char *file = findEntry("QUILLBAR_RECORD_FILE=");
  char *childEnv[3] = {};
  int n = 0;
  if (preload) childEnv[n++] = const_cast<char *>(preload);
  if (file) childEnv[n++] = const_cast<char *>(file);
  char *argv[] = {const_cast<char *>(self), const_cast<char *>("--child"), nullptr};
  clearenv();  // the recorder read its settings at load
  if (setenv("QUILLBAR_RECORD_FILE", "/nonexistent-quillbar-probe/rewritten.log", 1) != 0) fail("setenv failed");
  pid_t pid;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, childEnv) != 0) fail("posix_spawn failed");
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("spawned child failed");
}

void openDeepBoundHelper() {
  void *lib = dlopen("libquillbar-probe-helper.so", RTLD_NOW | RTLD_DEEPBIND);
  if (!lib) fail(dlerror());
  deepMalloc = reinterpret_cast<void *(*)(size_t)>(dlsym(lib, "probe_helper_malloc"));
  deepFree = reinterpret_cast<void (*)(void *)>(dlsym(lib, "probe_helper_free"));
  if (!deepMalloc || !deepFree) fail("helper library without its functions");
}

void marker(int32_t size) {
  void *volatile p = std::malloc((size_t)size);
  std::free(p);
}

// The only cancellation points of this thread besides its own pthread_testcancel
// are those inside the recorder's writes of the log.
void *allocateUntilCancelled(void *) {
  for (unsigned long i = 1;; i++) {
    void *volatile p = std::malloc(24);
    std::free(p);
    if (i % 200000 == 0) pthread_testcancel();
  }
  return nullptr;
}

int cancelWhileAllocating() {
  pthread_t t;
  if (pthread_create(&t, nullptr, allocateUntilCancelled, nullptr) != 0) fail("pthread_create failed");
  usleep(20000);
  pthread_cancel(t);
  pthread_join(t, nullptr);
  signal(SIGALRM, [](int) { _exit(5); });
  alarm(10);  // a heap lock left held by the cancelled thread hangs the next call
  void *volatile p = std::malloc(100);
  std::free(p);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "--cancel") == 0) return cancelWhileAllocating();
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
    allocateChildSizes(SpawnChildBlocks, SpawnChildSizeBase, 5);
    return 0;
  }
  const bool streamsClosed = argc > 1 && std::strcmp(argv[1], "--streams-closed") == 0;
  spawnChild(argv[0]);
  openDeepBoundHelper();

  pthread_t threads[ThreadCount];
  for (int t = 0; t < ThreadCount; t++)
    if (pthread_create(&threads[t], nullptr, playThread, (void *)(intptr_t)t) != 0) fail("pthread_create failed");
  while (threadsReady.load() != ThreadCount) sched_yield();

  marker(StartMarkerSize);
  turn.store(0, std::memory_order_release);
  const int last = (int)script().size();
  while (turn.load(std::memory_order_acquire) != last) sched_yield();
  marker(EndMarkerSize);

  finished.store(true, std::memory_order_release);
  for (pthread_t t : threads) pthread_join(t, nullptr);

  if (streamsClosed && (fcntl(1, F_GETFD) != -1 || fcntl(2, F_GETFD) != -1))
    return 4;  // something opened a file on a standard stream's descriptor
  static const char done[] = "recorder probe done\n";
  ssize_t ignored = write(1, done, sizeof done - 1);
  ignored = write(2, done, sizeof done - 1);
  (void)ignored;
  return 0;
}
