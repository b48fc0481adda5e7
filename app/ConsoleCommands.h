// The console commands, one function each.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

class TResultsList;
// Reads the results file into the list; lines kept unread are named on standard error.
void ReloadResultsTellingUnread(TResultsList& results);
// The same for a list that only records rows: it keeps none of the file's.
void AttachToResultsTellingUnread(TResultsList& results);

int ConsoleList(const std::vector<std::string>& args);
int ConsoleRun(const std::vector<std::string>& args);
int ConsoleRounds(const std::vector<std::string>& args);
int ConsoleResults(const std::vector<std::string>& args);
int ConsoleScores(const std::vector<std::string>& args);
int ConsoleReport(const std::vector<std::string>& args);
int ConsoleHtmlReport(const std::vector<std::string>& args);
int ConsoleTimeline(const std::vector<std::string>& args);
int ConsoleLatency(const std::vector<std::string>& args);
int ConsoleLatencyReport(const std::vector<std::string>& args);
int ConsoleStats(const std::vector<std::string>& args);
int ConsoleCompareResults(const std::vector<std::string>& args);
int ConsoleVersion(const std::vector<std::string>& args);
int ConsoleCheckLog(const std::vector<std::string>& args);
// What --check-log prints for one log (to out); true when the replays accept it.
bool PrintUsageLogCheck(const std::string& fileName, std::FILE* out = stdout);
int ConsoleCompareProgram(const std::vector<std::string>& args);
// Hidden: the library that serves malloc in this build, for the real runs' preload.
constexpr const char* MallocLibraryOption = "--malloc-library";
int ConsoleMallocLibrary(const std::vector<std::string>& args);
int ConsoleEnvironment(const std::vector<std::string>& args);
// Builds with the window only: through the window's library.
int ConsoleExportChart(const std::vector<std::string>& args);
int ConsoleValidate(const std::vector<std::string>& args);
int ConsoleExtraValidate(const std::vector<std::string>& args);
int ConsoleContractValidate(const std::vector<std::string>& args);
int ConsoleHardening(const std::vector<std::string>& args);
int ConsoleHardeningChild(const std::vector<std::string>& args);
int ConsoleValidationChild(const std::vector<std::string>& args);
int ConsoleBenchmarkChild(const std::vector<std::string>& args);
int ConsoleTimedSpan(const std::vector<std::string>& args);
int ConsoleLiveBytes(const std::vector<std::string>& args);
int ConsoleLiveBytesChild(const std::vector<std::string>& args);
// Hidden: what a benchmark's child process adds around the timed span.
int ConsoleChildOverhead(const std::vector<std::string>& args);
// --hand-off-shape PRODUCERS BATCH_SIZE BATCHES_IN_FLIGHT (hidden): the batch hand-off in
// another shape, timed as --timed-span times a benchmark.
int ConsoleHandOffShape(const std::vector<std::string>& args);
