// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TReservationsSystemBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TReservationsSystemBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};

class TXMLParserBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TXMLParserBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};

class TDocumentClassificationBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TDocumentClassificationBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};

class TCorvaneBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TCorvaneBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};

class TCorvaneComServerBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TCorvaneComServerBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};

class TWebbrokerReplayBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TWebbrokerReplayBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};

class TTwinViewBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TTwinViewBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};

class TReplayBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TReplayBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
