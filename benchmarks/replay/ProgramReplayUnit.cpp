#include "benchmarks/replay/ProgramReplayUnit.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "platform/Files.h"

std::string ProgramLogsFolder() { return DataFolder() + "logs/"; }

std::string ProgramLogFile(const std::string& name) { return ProgramLogsFolder() + name + ".log"; }

std::string ProgramNameProblem(const std::string& name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > 64) return "the name is longer than 64 characters";
  if (name[0] == '.') return "the name starts with \".\"";
  for (const char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr("._+-", c) == nullptr)
      return std::string("the name holds '") + c + "' (letters, digits and ._+- only)";
  return {};
}

TQuillbarDEVazezmark* TProgramReplayBenchmarkClass::Create() const { return new TProgramReplayBenchmark(*this); }

std::string TProgramReplayBenchmarkClass::GetBenchmarkDescription() const {
  return "A replay of the heap calls recorded from your program " + program_ + " (" + ProgramLogFile(program_) +
         "), played once on one thread.";
}

namespace {

// The log's path as a managed string, from the manager under test like the log itself.
TString PathString(const std::string& path) {
  TString text = TString::New(static_cast<NativeInt>(path.size()));
  std::memcpy(text.Data(), path.data(), path.size());
  return text;
}

}  // namespace

TProgramReplayBenchmark::TProgramReplayBenchmark(const TProgramReplayBenchmarkClass& benchmarkClass)
    : TReplayBenchmark(benchmarkClass, PathString(ProgramLogFile(benchmarkClass.Program()))) {
  if (!CanRun && !PathExists(ProgramLogFile(benchmarkClass.Program())))
    SkipReason = "No log " + ProgramLogFile(benchmarkClass.Program()) +
                 "; --compare-program (make compare-program) records it";
}

const TBenchmarkClass* FindProgramReplay(const std::string& benchmarkName) {
  const std::size_t prefix = std::strlen(ProgramReplayPrefix);
  if (benchmarkName.compare(0, prefix, ProgramReplayPrefix) != 0) return nullptr;
  const std::string program = benchmarkName.substr(prefix);
  if (!ProgramNameProblem(program).empty()) return nullptr;
  static std::map<std::string, std::unique_ptr<TProgramReplayBenchmarkClass>> classes;
  std::unique_ptr<TProgramReplayBenchmarkClass>& entry = classes[program];
  if (!entry) entry = std::make_unique<TProgramReplayBenchmarkClass>(program);
  return entry.get();
}
