#!/usr/bin/env bash
# Builds the Debian packages of StrandixSetup in a clean Release tree, with Debian's hardening
# build flags (dpkg-buildflags, hardening=+all: fortified functions, stack protector, full RELRO
# with BIND_NOW, PIE):
#   scripts/package.sh           build/package/strandix-cli_VERSION_amd64.deb (command line,
#                                emulated logger, udev rule) and strandix-setup_VERSION_amd64.deb
#                                (the desktop application, which depends on strandix-cli)
#   scripts/package.sh --check   also runs lintian on both (no error, no warning allowed) and
#                                checks the split in a staging root (tests/install/check_packages.sh)
# Install them with:  sudo apt install ./build/package/strandix-*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
if [ "${1:-}" = --check ]; then check=true; fi
scripts/install-deps.sh --package
tree=build/package
rm -rf "$tree"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
      -DSTRANDIX_BUILD_TESTS=OFF -DSTRANDIX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$tree"
(cd "$tree" && cpack -G DEB >/dev/null)
ls -1 "$tree"/*.deb
if $check; then
  tests/install/check_packages.sh "$tree"/strandix-cli_*.deb "$tree"/strandix-setup_*.deb
fi
