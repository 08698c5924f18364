#!/usr/bin/env bash
# Builds everything, runs every test and fuzzes the readers of outside text:
#   build/asan  the whole suite (core, emulator, command line, desktop) under AddressSanitizer
#               and UndefinedBehaviorSanitizer;
#   build/tsan  the job, threading and emulator tests under ThreadSanitizer;
#   build/fuzz  the libFuzzer harnesses (clang), two at a time within two minutes in all
#               (scripts/fuzz.sh --total 120: about 20 s each).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# -g1: line tables for the sanitizers' stack traces, without the full debug information that
# would make the build much slower.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
      -DSTRANDIX_SANITIZE=address,undefined -DSTRANDIX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build/asan -j "$jobs"

# Only the programs of the tests labelled "threads" are built under ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
      -DSTRANDIX_SANITIZE=thread -DSTRANDIX_BUILD_GUI=OFF -DSTRANDIX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target device_tests document_tests logger_sim_tests

# Every step runs even when one before it failed; the end names what failed, so that the last
# lines of a long log say it.
failed=()
echo "== Fuzzing: the readers and writers of outside text, two minutes in all =="
scripts/fuzz.sh --total 120 || failed+=("fuzzing (see build/fuzz/*.log and build/fuzz/findings/)")
echo "== ThreadSanitizer: jobs, threads, emulator =="
ctest --test-dir build/tsan -L threads --output-on-failure -j "$jobs" || failed+=("ThreadSanitizer tests")
echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test =="
ctest --test-dir build/asan --output-on-failure -j "$jobs" || failed+=("AddressSanitizer tests")

if [ ${#failed[@]} -eq 0 ]; then
  echo "== Every step passed =="
  exit 0
fi
echo "== Failed: =="
for step in "${failed[@]}"; do echo "  $step"; done
for build in build/tsan build/asan; do
  list=$build/Testing/Temporary/LastTestsFailed.log
  if [ -s "$list" ]; then echo "  failing in $build:"; sed 's/^/    /' "$list"; fi
done
ls build/fuzz/findings 2>/dev/null | sed 's/^/  fuzz finding: /'
exit 1
