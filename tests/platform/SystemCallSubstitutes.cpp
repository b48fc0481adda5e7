/*
 * Defines poll, clock_gettime, readlink and fsync with C linkage, so that the test program's calls
 * reach these instead of the C library's. Each finds the next definition once, on its first call,
 * and alters or notes a call only as the armed state tells it. The link path and the folder record
 * share one mutex; the two fault values are atomics and need none.
 */
#include "tests/platform/SystemCallSubstitutes.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace SystemCallSubstitutes {

std::atomic<int> PollError{0};
std::atomic<long> RealtimeShiftSeconds{0};

namespace {

std::mutex mutex;
std::string fillingLink;
bool recordingSyncs = false;
std::vector<std::pair<dev_t, ino_t>> syncedFolders;

template <class F>
F Next(const char* name) {
  // RTLD_NEXT searches only the objects after this one; a plain lookup by name could find the
  // substitute itself and recurse.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void SetFillingLink(const std::string& path) {
  const std::lock_guard<std::mutex> lock(mutex);
  fillingLink = path;
}

void StartRecordingFolderSyncs() {
  const std::lock_guard<std::mutex> lock(mutex);
  recordingSyncs = true;
  syncedFolders.clear();
}

std::vector<std::pair<dev_t, ino_t>> SyncedFolders() {
  const std::lock_guard<std::mutex> lock(mutex);
  return syncedFolders;
}

}  // namespace SystemCallSubstitutes

using namespace SystemCallSubstitutes;

extern "C" int poll(pollfd* fds, nfds_t count, int timeoutMs) {
  static const auto real = Next<int (*)(pollfd*, nfds_t, int)>("poll");
  if (const int error = PollError.load()) {
    errno = error;
    return -1;
  }
  return real(fds, count, timeoutMs);
}

extern "C" int clock_gettime(clockid_t clock, timespec* time) {
  static const auto real = Next<int (*)(clockid_t, timespec*)>("clock_gettime");
  const int result = real(clock, time);
  if (result == 0 && clock == CLOCK_REALTIME) time->tv_sec += RealtimeShiftSeconds.load();
  return result;
}

extern "C" ssize_t readlink(const char* path, char* buffer, size_t size) {
  static const auto real = Next<ssize_t (*)(const char*, char*, size_t)>("readlink");
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!fillingLink.empty() && fillingLink == path) {
      // No terminating null is written, as with the real call; a result equal to size tells the
      // caller that the target may be cut off.
      std::memset(buffer, 'x', size);
      return static_cast<ssize_t>(size);
    }
  }
  return real(path, buffer, size);
}

extern "C" int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    const std::lock_guard<std::mutex> lock(mutex);
    // Noted before the real call, so a sync that fails is listed too, and a folder synced twice
    // appears twice.
    if (recordingSyncs) syncedFolders.emplace_back(st.st_dev, st.st_ino);
  }
  return real(fd);
}
