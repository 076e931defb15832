// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console report of a benchmark program that also counts the runs whose
// check failed (state.SkipWithError): the program exits 1 when there was
// one, so that a benchmark that measured something wrong fails its run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace vorel::bench {

class CheckedReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) ++failed_;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // 0 when every check held, else 1 with the count on standard error.
  int ExitStatus() const {
    if (failed_ == 0) return 0;
    std::fprintf(stderr, "%d benchmark check(s) failed\n", failed_);
    return 1;
  }

 private:
  int failed_ = 0;
};

// Runs the benchmarks that the command line selects with `reporter`.
inline int RunChecked(CheckedReporter& reporter) {
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return reporter.ExitStatus();
}

// The whole main() of a benchmark program without set-up of its own.
inline int RunCheckedMain(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CheckedReporter reporter;
  const int status = RunChecked(reporter);
  benchmark::Shutdown();
  return status;
}

}  // namespace vorel::bench
