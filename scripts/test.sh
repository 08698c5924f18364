#!/usr/bin/env bash
# Builds everything, runs every test and fuzzes the readers of outside text:
#   build/asan  the whole suite (core, emulator, command line, desktop) under AddressSanitizer
#               and UndefinedBehaviorSanitizer;
#   build/tsan  the job, threading and emulator tests under ThreadSanitizer;
#   build/fuzz  the libFuzzer harnesses (clang), two at a time within two minutes in all
#               (scripts/fuzz.sh --total 120: about 20 s each), once the tests have ended.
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

# The tests mostly wait on emulated loggers, pseudo-terminals and timers rather than on the
# processor, so many run at a time, and the ThreadSanitizer and fuzzing builds compile meanwhile at
# a lower priority. Every step runs even when one before it failed; the end names what failed, so
# that the last lines of a long log say it.
failed=()
tests_at_once=$((jobs * 3))
echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test (its log follows when it ends) =="
ctest --test-dir build/asan --output-on-failure -j "$tests_at_once" >build/asan/tests.log 2>&1 &
asan_tests=$!

# Only the programs of the tests labelled "threads" are built under ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
      -DSTRANDIX_SANITIZE=thread -DSTRANDIX_BUILD_GUI=OFF -DSTRANDIX_BUILD_BENCHMARKS=OFF >/dev/null
tsan_built=true
nice -n 10 cmake --build build/tsan -j "$jobs" --target device_tests document_tests logger_sim_tests ||
  { tsan_built=false; failed+=("ThreadSanitizer build"); }
nice -n 10 scripts/fuzz.sh --build-only || failed+=("fuzzing build")

if $tsan_built; then
  echo "== ThreadSanitizer: jobs, threads, emulator =="
  ctest --test-dir build/tsan -L threads --output-on-failure -j "$tests_at_once" || failed+=("ThreadSanitizer tests")
fi

asan_status=0
wait "$asan_tests" || asan_status=$?
echo "== AddressSanitizer + UndefinedBehaviorSanitizer: the log =="
cat build/asan/tests.log
if [ "$asan_status" -ne 0 ]; then failed+=("AddressSanitizer tests"); fi

echo "== Fuzzing: the readers and writers of outside text, two minutes in all =="
scripts/fuzz.sh --total 120 || failed+=("fuzzing (see build/fuzz/*.log and build/fuzz/findings/)")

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
