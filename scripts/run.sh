#!/usr/bin/env bash
# Builds the programs into build/ and starts the desktop application.
#   scripts/run.sh              start StrandixSetup
#   scripts/run.sh --demo       start it against the emulated logger (no hardware needed)
#   scripts/run.sh FILE.txt     start it and open a setup file
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRANDIX_BUILD_TESTS=OFF >/dev/null
cmake --build build
exec build/bin/strandix-setup "$@"
