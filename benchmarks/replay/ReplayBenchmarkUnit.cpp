#include "benchmarks/replay/ReplayBenchmarkUnit.h"

TReservationsSystemBenchmark::TReservationsSystemBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TReservationsSystemBenchmarkClass final : public TBenchmarkClassOf<TReservationsSystemBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Replay: Reservations System"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(4); }
};

}  // namespace

const TBenchmarkClass& TReservationsSystemBenchmark::Class() {
  static const TReservationsSystemBenchmarkClass descriptor;
  return descriptor;
}

TXMLParserBenchmark::TXMLParserBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TXMLParserBenchmarkClass final : public TBenchmarkClassOf<TXMLParserBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Replay: XML Parser"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(4); }
};

}  // namespace

const TBenchmarkClass& TXMLParserBenchmark::Class() {
  static const TXMLParserBenchmarkClass descriptor;
  return descriptor;
}

TDocumentClassificationBenchmark::TDocumentClassificationBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TDocumentClassificationBenchmarkClass final : public TBenchmarkClassOf<TDocumentClassificationBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Replay: Document Classification"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(4); }
};

}  // namespace

const TBenchmarkClass& TDocumentClassificationBenchmark::Class() {
  static const TDocumentClassificationBenchmarkClass descriptor;
  return descriptor;
}

TCorvaneBenchmark::TCorvaneBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TCorvaneBenchmarkClass final : public TBenchmarkClassOf<TCorvaneBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Replay: Corvane - 16 threads"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(5); }
};

}  // namespace

const TBenchmarkClass& TCorvaneBenchmark::Class() {
  static const TCorvaneBenchmarkClass descriptor;
  return descriptor;
}

TCorvaneComServerBenchmark::TCorvaneComServerBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TCorvaneComServerBenchmarkClass final : public TBenchmarkClassOf<TCorvaneComServerBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Replay: Tessel COM+ Server - 4 threads"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(5); }
};

}  // namespace

const TBenchmarkClass& TCorvaneComServerBenchmark::Class() {
  static const TCorvaneComServerBenchmarkClass descriptor;
  return descriptor;
}

TWebbrokerReplayBenchmark::TWebbrokerReplayBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TWebbrokerReplayBenchmarkClass final : public TBenchmarkClassOf<TWebbrokerReplayBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Replay: Webbroker - 8 thread(s)"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(5); }
};

}  // namespace

const TBenchmarkClass& TWebbrokerReplayBenchmark::Class() {
  static const TWebbrokerReplayBenchmarkClass descriptor;
  return descriptor;
}

TTwinViewBenchmark::TTwinViewBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TTwinViewBenchmarkClass final : public TBenchmarkClassOf<TTwinViewBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Replay: Twinview 3 - 4 threads"; }
  double GetSpeedWeight() const override { return 0.4; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(5); }
};

}  // namespace

const TBenchmarkClass& TTwinViewBenchmark::Class() {
  static const TTwinViewBenchmarkClass descriptor;
  return descriptor;
}

TReplayBenchmark::TReplayBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TReplayBenchmarkClass final : public TBenchmarkClassOf<TReplayBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Usage Replay Benchmark"; }
  bool IsDefaultBenchmark() const override { return false; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(4); }
};

}  // namespace

const TBenchmarkClass& TReplayBenchmark::Class() {
  static const TReplayBenchmarkClass descriptor;
  return descriptor;
}
