// The settings of the long runs: how long a churn over time lasts
// (QUILLBAR_LONG_RUN_MINUTES, default 10 minutes) and the live set that the large heap
// holds (QUILLBAR_LARGE_HEAP, default 4G). A front end may set the minutes for the runs
// it starts (the window's field, --run's --minutes); the benchmark children receive
// them through their environment.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

constexpr double DefaultLongRunMinutes = 10;
// A day: longer runs are a mistake in the setting more often than a wish.
constexpr double MaximumLongRunMinutes = 1440;
constexpr const char* LongRunMinutesVariable = "QUILLBAR_LONG_RUN_MINUTES";

// A number of minutes above 0 and at most MaximumLongRunMinutes, with '.' as the
// decimal point ("10", "0.5"); nothing for anything else.
std::optional<double> ParseLongRunMinutes(const std::string& text);
// The minutes as the setting writes them: "10", "0.5".
std::string FormatLongRunMinutes(double minutes);

// The front end's choice for the runs it starts, or nothing to follow the setting.
void SetLongRunMinutes(std::optional<double> minutes);
// The front end's choice, else QUILLBAR_LONG_RUN_MINUTES, else the default; raises
// EQuillbarError for a malformed setting.
double ConfiguredLongRunMinutes();
// "QUILLBAR_LONG_RUN_MINUTES=..." for a benchmark child's environment when the front
// end chose the minutes; otherwise the child reads the setting it inherits.
std::optional<std::string> ChosenLongRunSetting();

constexpr std::uint64_t DefaultLargeHeapBytes = std::uint64_t{4} << 30;
constexpr const char* LargeHeapVariable = "QUILLBAR_LARGE_HEAP";
// The smallest live set worth the name: every size class from 16 bytes to 64 MB holds
// at least one block of the largest size.
constexpr std::uint64_t SmallestLargeHeapBytes = std::uint64_t{64} << 20;

// A size such as "4G", "512M" or a number of bytes, at least SmallestLargeHeapBytes;
// nothing for anything else.
std::optional<std::uint64_t> ParseLargeHeapSize(const std::string& text);
// QUILLBAR_LARGE_HEAP, else the default; raises EQuillbarError for a malformed setting.
std::uint64_t ConfiguredLargeHeapBytes();
// A size in bytes as the settings write it: "4G", "1536M", "123456789".
std::string FormatSize(std::uint64_t bytes);
