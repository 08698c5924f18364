#!/usr/bin/env bash
# Builds the Debian package of StrandixSetup in a clean Release tree.
#   scripts/package.sh            the .deb lands in build/package/
# Install it with:  sudo apt install ./build/package/strandix-setup_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package
tree=build/package
rm -rf "$tree"
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DSTRANDIX_BUILD_TESTS=OFF -DSTRANDIX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$tree"
(cd "$tree" && cpack -G DEB >/dev/null)
ls -1 "$tree"/*.deb
