#pragma once

namespace lw {

// lockweave-cli benchmark: the benchmark run without dialogs.
int RunBenchmark(int argc, char** argv);

}  // namespace lw
