// System calls of the platform layer replaced in one test program: each passes
// through to the C library until a test arms its fault or its record.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace SystemCallSubstitutes {

// poll fails with this error (0: it passes through).
extern std::atomic<int> PollError;
// CLOCK_REALTIME reads this many seconds off, as after the system's clock was set.
extern std::atomic<long> RealtimeShiftSeconds;
// readlink of this path fills the caller's buffer, as a target of that length or more
// does (empty: none).
void SetFillingLink(const std::string& path);

// Records the folders that fsync is called on from now on.
void StartRecordingFolderSyncs();
// The (device, inode) of each folder synced since the start of the recording.
std::vector<std::pair<dev_t, ino_t>> SyncedFolders();

}  // namespace SystemCallSubstitutes
