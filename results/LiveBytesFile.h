// The live-bytes file beside the results file: each benchmark's live bytes, which do not
// depend on the memory manager, counted once per benchmark and catalogue version (the
// program's version) and kept as "name;version;peak bytes;bytes the span left live" lines.
#pragma once
#include <optional>
#include <string>

#include "framework/BenchmarkChild.h"
#include "framework/BuildNames.h"
#include "framework/LiveBytesEntryPoints.h"
#include "results/MemoryPerLiveByte.h"

// The results file's folder, "LiveBytes_", CompilerName, ".csv".
std::string LiveBytesFile();
// The same name in the folder of that results file, for the program built by compiler
// (this one's by default; the comparison page takes the results' own).
std::string LiveBytesFileBeside(const std::string& resultsFile, const std::string& compiler = CompilerName);

// The figures kept for the benchmark and version, if any (a missing file is none).
std::optional<TLiveBytes> StoredLiveBytes(const std::string& fileName, const std::string& benchmark,
                                          const std::string& version);

// Keeps the figures, in place of any for the same benchmark (older versions go), under
// the file's lock; the file is replaced whole or not at all.
void StoreLiveBytes(const std::string& fileName, const std::string& benchmark, const std::string& version,
                    const TLiveBytes& live);

// The benchmarks whose children take the idle sample: none unless the setting wants it
// (IdleSampleWanted, read now), else those whose figures for this program version end
// with nothing live, as the file holds them when a benchmark starts.
TIdleSampleChoice IdleSampleChoice(const std::string& fileName = LiveBytesFile());

// The figures of this program version in the file, as the file holds them when asked.
TLiveBytesOf StoredLiveBytesOf(const std::string& fileName = LiveBytesFile());
