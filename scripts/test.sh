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

status=0
echo "== Fuzzing: the readers and writers of outside text, two minutes in all =="
scripts/fuzz.sh --total 120 || status=1
echo "== ThreadSanitizer: jobs, threads, emulator =="
ctest --test-dir build/tsan -L threads --output-on-failure -j "$jobs" || status=1
echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test =="
ctest --test-dir build/asan --output-on-failure -j "$jobs" || status=1
exit $status
