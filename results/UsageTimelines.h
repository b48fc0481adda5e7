// The usage timelines of recorded rows: one small CSV file per row in a folder beside
// the results file ("DEVazez_<compiler>.timelines/"), named after the row's benchmark,
// memory manager and time ran, so that a row and its file always find each other.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "framework/UsageTimeline.h"

// The folder of a results file's timelines, with a trailing '/'.
std::string TimelinesFolder(const std::string& resultsFile);
// The name, without folder or extension, of one run's file beside the results file.
// Every byte outside letters, digits, '.' and '-' is written as %XX, so that different
// runs never share a file; a name too long for the file system is cut and ends in a
// hash of the whole.
std::string RunFileName(const std::string& benchmark, const std::string& memoryManager, const std::string& timeRan);
// The file of one row's timeline.
std::string TimelineFile(const std::string& resultsFile, const std::string& benchmark,
                         const std::string& memoryManager, const std::string& timeRan);

// Writes the samples ("Time (ms),Address Space (K),Resident (K)", then one line each),
// replacing the file whole; raises EOSError when it cannot.
void SaveTimeline(const std::string& file, const TUsageTimelinePoints& points);
// The samples of a file; nothing when it does not exist (rows recorded before
// timelines were kept have none). Raises EQuillbarError for a file that is not a timeline.
std::optional<TUsageTimelinePoints> LoadTimeline(const std::string& file);

// A row's timeline moves with the row's new manager name; nothing when it has none.
void RenameTimeline(const std::string& from, const std::string& to);
// Removes one timeline, or every timeline and their folder; a missing one is no error.
void DeleteTimeline(const std::string& file);
void DeleteAllTimelines(const std::string& resultsFile);
