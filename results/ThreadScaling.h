// Thread scaling: for each scaled work in the results, each memory manager's median
// run at every thread count, as calls to the manager per second, for the chart and
// for --stats.
#pragma once
#include <string>
#include <vector>

#include "results/ScoreModel.h"

struct TScalingPointFigures {
  int Threads = 0;
  int Runs = 0;
  double MedianMTicks = 0;
  double CallsPerSecond = 0;  // 0 when the median is not positive
};

// One manager's line: its points in rising thread count, only counts it ran.
struct TScalingCurve {
  std::string MemoryManager;
  std::vector<TScalingPointFigures> Points;
};

struct TScalingWork {
  std::string Work;
  std::vector<TScalingCurve> Curves;  // in the model's manager order, managers that ran it
};

// Every scaled work with at least one run, in registry order; ticksPerSecond turns
// MTicks into seconds.
std::vector<TScalingWork> ThreadScalingWorks(const TScoreModel& model, double ticksPerSecond);

// True when the model holds a run of a thread-scaling benchmark.
bool HasThreadScalingRuns(const TScoreModel& model);

// The same as text: per work an empty line, a heading and per manager its million
// calls per second, median MTicks and runs at each thread count. No lines without runs.
std::vector<std::string> ThreadScalingTable(const TScoreModel& model, double ticksPerSecond);
