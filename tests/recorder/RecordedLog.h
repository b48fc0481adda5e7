// Recorded logs as the tests read them: through the replays' own reader and rules.
#pragma once

#include <string>
#include <vector>

#include "benchmarks/replay/UsageLog.h"

namespace quillbar::recorder::test {

// The records of the log; none when it cannot be read.
std::vector<TUsageLogRecord> readLog(const std::string &file);

// The reader's message for a log the replays would not load, the first record outside
// the format, or the empty text for a log they play.
std::string logProblem(const std::string &file);

// The whole file, byte for byte; empty when it cannot be read.
std::vector<char> readBytes(const std::string &file);

}  // namespace quillbar::recorder::test
