#!/usr/bin/env bash
# The runs beyond the ordinary test suite, each in its own build directory:
#   build-asan  the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer
#   build-tsan  the threaded tests (jobs, cancel and hold, the engine's streams,
#               the soak) under ThreadSanitizer
#   build-fuzz  each libFuzzer target for a bounded time (clang)
# Usage: scripts/ci-extra.sh [asan|tsan|fuzz]...   (default: all three)
# LW_FUZZ_SECONDS sets the time per fuzz target (default 60).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
fuzz_seconds=${LW_FUZZ_SECONDS:-60}
stages=("$@")
((${#stages[@]} > 0)) || stages=(asan tsan fuzz)

scripts/deps.sh test || exit 1
export QT_QPA_PLATFORM=offscreen

passed=0
failed=0
failures=()
record() {  # record NAME STATUS
  if [[ $2 -eq 0 ]]; then
    passed=$((passed + 1))
    echo "== $1: passed"
  else
    failed=$((failed + 1))
    failures+=("$1")
    echo "== $1: FAILED"
  fi
}

configure() {  # configure DIR FLAGS [CMAKE ARGS...]
  local dir=$1 flags=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
    -DLOCKWEAVE_BUILD_BENCHMARKS=OFF "$@"
}

# GCC's flow analysis misfires under the sanitizers' instrumentation
# (maybe-uninitialized inside std::function and std::regex); the ordinary
# build keeps that warning as an error.
quiet="-Wno-maybe-uninitialized"

run_asan() {
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite"
  configure build-asan "-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined $quiet" &&
    cmake --build build-asan --parallel "$jobs" || return 1
  (
    cd build-asan &&
      ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1" \
      LSAN_OPTIONS="suppressions=$root/tests/faults/lsan.supp:print_suppressions=0" \
      UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      ctest --output-on-failure --parallel "$jobs" --timeout 1200
  )
}

# The tests whose threads meet: the job workers with cancel and hold, the
# engine's streams (their reads ahead and writes behind), the command line's interrupt,
# and the soak of many jobs in one process.
tsan_targets=(jobs_tests cipher_tests engine_tests cli_tests soak_tests)

run_tsan() {
  echo "== ThreadSanitizer: ${tsan_targets[*]}"
  configure build-tsan "-fsanitize=thread -fno-omit-frame-pointer $quiet" -DLOCKWEAVE_BUILD_GUI=OFF &&
    cmake --build build-tsan --parallel "$jobs" --target lockweave-cli "${tsan_targets[@]}" || return 1
  local status=0 binary
  for target in "${tsan_targets[@]}"; do
    binary=$(find build-tsan/tests -type f -name "$target" -perm -u+x | head -n 1)
    if [[ -z $binary ]]; then
      echo "no $target in build-tsan"
      status=1
      continue
    fi
    echo "-- $binary"
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$binary" --gtest_brief=1 || status=1
  done
  return $status
}

fuzz_targets=(decrypt password update_field)

run_fuzz() {
  echo "== libFuzzer: ${fuzz_targets[*]}, ${fuzz_seconds} s each"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLOCKWEAVE_FUZZ=ON \
    -DLOCKWEAVE_BUILD_TESTS=OFF -DLOCKWEAVE_BUILD_GUI=OFF -DLOCKWEAVE_BUILD_BENCHMARKS=OFF &&
    cmake --build build-fuzz --parallel "$jobs" \
      --target "${fuzz_targets[@]/#/fuzz_}" || return 1
  local status=0 target corpus artifacts log
  [[ -x /usr/bin/llvm-symbolizer-14 ]] && export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
  for target in "${fuzz_targets[@]}"; do
    corpus=build-fuzz/corpus/$target
    artifacts=build-fuzz/artifacts/$target
    log=build-fuzz/fuzz-$target.log
    mkdir -p "$corpus" "$artifacts"
    # The working corpus grows from the kept seeds and regressions.
    build-fuzz/fuzz/fuzz_"$target" -max_total_time="$fuzz_seconds" -max_len=4096 \
      -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$corpus" "fuzz/corpus/$target" $([[ -d fuzz/regressions/$target ]] && echo "fuzz/regressions/$target") \
      >"$log" 2>&1
    local result=$?
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
    echo "-- fuzz_$target: ${runs:-?} executions in ${fuzz_seconds} s, exit $result"
    if [[ $result -ne 0 ]]; then
      status=1
      tail -n 40 "$log"
      echo "crash input kept in $artifacts; once fixed, add it to fuzz/regressions/$target/"
    fi
  done
  return $status
}

for stage in "${stages[@]}"; do
  case $stage in
    asan) run_asan; record "asan+ubsan suite" $? ;;
    tsan) run_tsan; record "tsan threaded tests" $? ;;
    fuzz) run_fuzz; record "fuzz runs" $? ;;
    *) echo "unknown stage $stage"; exit 2 ;;
  esac
done

((failed == 0)) || echo "failed: ${failures[*]}"
echo "ci-extra: $passed passed, $failed failed"
((failed == 0))
