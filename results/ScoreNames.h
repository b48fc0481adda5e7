// The one name of each of the three scores, for every output a person reads: the
// scores text and summary file, the saved report, the graphs window, the comparison
// table and the HTML page. The short forms are for interval lines and chart
// categories, where the word "Score" is understood.
#pragma once

constexpr const char* SpeedScoreName = "Speed Score";
constexpr const char* MemoryScoreName = "Memory Score";
constexpr const char* CombinedScoreName = "Combined Score";
// In the order speed, memory, combined.
constexpr const char* ScoreNames[3] = {SpeedScoreName, MemoryScoreName, CombinedScoreName};
constexpr const char* ScoreShortNames[3] = {"Speed", "Memory", "Combined"};
// The three at once, as the graphs window offers them.
constexpr const char* AllScoreNames = "Speed, Memory & Combined Score";
