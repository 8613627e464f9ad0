#!/usr/bin/env bash
# Builds the desktop program and the command-line tool into build/ and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh runtime
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOCKWEAVE_BUILD_TESTS=OFF -DLOCKWEAVE_BUILD_BENCHMARKS=OFF
cmake --build build --parallel "$(nproc)"
if [[ -x build/lockweave ]]; then
  exec build/lockweave "$@"
fi
exec build/lockweave-cli --help
