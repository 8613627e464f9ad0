// The window's side of a benchmark run, for the main window's command and
// message handlers: after the prompt, start the run and open the wait
// dialog; at the worker's last message, close it and show the report on the
// window's own thread, cleaning up when the report is closed.
#pragma once

#include <cstdint>
#include <string>

#include "bench/benchmark.h"

namespace lw::ui {

class CBenchResults;
class CPleaseWait;

// False when the run did not start (the failure has been shown).
bool BeginBenchmark(const BenchmarkParts& parts, CPleaseWait& wait,
                    const BenchmarkOptions& options = {});

// WM_WORKDONE with the run's result.
void EndBenchmark(int64_t result, CPleaseWait& wait, CBenchResults& results,
                  const std::string& benchDir);

}  // namespace lw::ui
