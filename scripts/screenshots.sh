#!/usr/bin/env bash
# Takes a picture of each of the ten pages, as the application shows them on a 1024x600 screen
# under a virtual X server, and saves one PNG per page. The live page is taken after a few
# seconds of listening to the emulated logger and recording it, with rows in its list and its
# chart.
#   scripts/screenshots.sh [OUTPUT_DIR]     (default: /tmp/strandix-screenshots)
# BUILD_DIR selects the build tree (default: build; configured and built when needed);
# SCREEN_SIZE another screen, e.g. SCREEN_SIZE=800x600.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-/tmp/strandix-screenshots}"
build="${BUILD_DIR:-build}"
scripts/install-deps.sh --screenshots
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRANDIX_BUILD_TESTS=OFF \
        -DSTRANDIX_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" --target strandix-setup
mkdir -p "$out"
export XDG_CONFIG_HOME="$(mktemp -d)"   # a fresh settings store: no recent files of the user
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
xvfb-run -a -s "-screen 0 ${SCREEN_SIZE:-1024x600}x24" \
  "$build/bin/strandix-setup" --demo --screenshots "$out"
ls -1 "$out"/*.png
