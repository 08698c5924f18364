#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang-14 (AddressSanitizer + UndefinedBehaviorSanitizer)
# into build/fuzz and runs each for SECONDS (default 60), three at a time.
#   scripts/fuzz.sh [SECONDS]
# A harness that finds a crash stops, leaves its input in build/fuzz/findings/ and makes the
# script fail. The corpus each harness builds up is kept in build/fuzz/corpus/NAME.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
harnesses=(script_parser_fuzz setup_file_fuzz sensor_catalogue_fuzz serial_drivers_fuzz live_text_fuzz access_list_fuzz)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
      -DSTRANDIX_SANITIZE=address,undefined -DSTRANDIX_BUILD_FUZZERS=ON -DSTRANDIX_BUILD_GUI=OFF \
      -DSTRANDIX_BUILD_TESTS=OFF -DSTRANDIX_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${harnesses[@]}"

mkdir -p build/fuzz/findings
run() {
  local name=$1
  mkdir -p "build/fuzz/corpus/$name"
  if [ "$name" = sensor_catalogue_fuzz ]; then cp -n data/sensor.ini "build/fuzz/corpus/$name/"; fi
  if build/fuzz/bin/"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="build/fuzz/findings/$name-" "build/fuzz/corpus/$name" \
       >"build/fuzz/$name.log" 2>&1; then
    echo "$name: $(grep -o 'Done [0-9]* runs' "build/fuzz/$name.log" | tail -1)"
  else
    echo "$name: FAILED, see build/fuzz/$name.log"; tail -n 30 "build/fuzz/$name.log"
    return 1
  fi
}

status=0
for ((i = 0; i < ${#harnesses[@]}; i += 3)); do
  pids=()
  for name in "${harnesses[@]:i:3}"; do
    run "$name" & pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
done
exit $status
