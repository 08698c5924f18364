#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang-14 (AddressSanitizer + UndefinedBehaviorSanitizer)
# into build/fuzz and runs them two at a time (one per core of a two-core machine).
#   scripts/fuzz.sh [SECONDS]         each harness for SECONDS (default 60)
#   scripts/fuzz.sh --total SECONDS   all of them within about SECONDS of wall time, shared out
#                                     evenly (at least 10 s each); the test command's form
#   scripts/fuzz.sh --build-only      build them and run none
# A harness that finds a crash stops, leaves its input in build/fuzz/findings/ and makes the
# script fail. The corpus each harness builds up is kept in build/fuzz/corpus/NAME, so every run
# goes on from where the last one stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
harnesses=(script_parser_fuzz setup_file_fuzz sensor_catalogue_fuzz serial_drivers_fuzz live_text_fuzz
           telnet_codec_fuzz password_mask_fuzz text_escaping_fuzz exchange_fuzz network_address_fuzz
           system_text_fuzz configuration_json_fuzz access_list_fuzz)
parallel=2

build_only=false
if [ "${1:-}" = "--build-only" ]; then
  build_only=true
  seconds=0
elif [ "${1:-}" = "--total" ]; then
  total=${2:?"--total needs a number of seconds"}
  rounds=$(( (${#harnesses[@]} + parallel - 1) / parallel ))
  seconds=$(( total / rounds ))
  if [ "$seconds" -lt 10 ]; then seconds=10; fi
else
  seconds=${1:-60}
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
      -DSTRANDIX_SANITIZE=address,undefined -DSTRANDIX_BUILD_FUZZERS=ON -DSTRANDIX_BUILD_GUI=OFF \
      -DSTRANDIX_BUILD_TESTS=OFF -DSTRANDIX_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${harnesses[@]}"
if $build_only; then exit 0; fi

mkdir -p build/fuzz/findings
run() {
  local name=$1
  mkdir -p "build/fuzz/corpus/$name"
  if [ "$name" = sensor_catalogue_fuzz ]; then cp -n data/sensor.ini "build/fuzz/corpus/$name/"; fi
  if [ "$name" = configuration_json_fuzz ]; then
    # A setup file and a small JSON form; the whole golden form would make every input as long.
    cp -n tests/data/golden/every_field.setup "build/fuzz/corpus/$name/"
    printf '%s' '{"settings": {"name": "Station", "measInterval": 60, "vref": 2500.5},
      "smsNumbers": ["+41790000001", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""],
      "ews": [{"notify": [0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1]}]}' >"build/fuzz/corpus/$name/form.json"
  fi
  if build/fuzz/bin/"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="build/fuzz/findings/$name-" "build/fuzz/corpus/$name" \
       >"build/fuzz/$name.log" 2>&1; then
    echo "$name: $(grep -o 'Done [0-9]* runs' "build/fuzz/$name.log" | tail -1) in ${seconds} s"
  else
    echo "$name: FAILED, see build/fuzz/$name.log"; tail -n 30 "build/fuzz/$name.log"
    return 1
  fi
}

# Two harnesses run at any time: as one ends, the next starts.
status=0
running=0
for name in "${harnesses[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
