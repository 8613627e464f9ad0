/*
 * Joins the worker run to the dialogs: BeginBenchmark starts the run before the wait dialog opens,
 * and EndBenchmark closes it and opens the report.
 */
#include "bench_window.h"

#include "bench_results.h"
#include "cipher/stream_result.h"
#include "please_wait.h"

namespace lw::ui {

bool BeginBenchmark(const BenchmarkParts& parts, CPleaseWait& wait,
                    const BenchmarkOptions& options) {
  if (!StartBenchmark(parts, options)) return false;
  wait.Open(parts.cancel);
  return true;
}

void EndBenchmark(int64_t result, CPleaseWait& wait, CBenchResults& results,
                  const std::string& benchDir) {
  const bool cancelled = result == Cancelled;
  wait.WorkDone(cancelled);
  if (cancelled) return;  // the worker has removed its scratch files; the log stays
  // Single-shot, so reusing the same results dialog for later runs never calls FinishBenchmark
  // twice.
  QObject::connect(
      &results, &QDialog::finished, &results, [benchDir] { FinishBenchmark(benchDir); },
      Qt::SingleShotConnection);
  results.Open();
}

}  // namespace lw::ui
