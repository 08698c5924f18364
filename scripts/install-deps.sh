#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, tests and runs with, when any is missing.
# Works as root or through sudo; does nothing when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libx11-dev
  qt6-charts-dev libqt6opengl6-dev
  libqt6svg6 qt6-wayland weston
  nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  desktop-file-utils appstream man-db bash-completion
  ser2net
  ansible-core ansible-lint python3-jsonschema
  clang-14 libclang-rt-14-dev
  locales
)
# --screenshots: also the virtual X server (and the session bus the start-up benchmark gives
# the programs it times).
if [ "${1:-}" = "--screenshots" ]; then
  packages+=(xvfb xauth x11-apps imagemagick dbus-daemon)
fi
if [ "${1:-}" = "--package" ]; then
  packages+=(dpkg-dev lintian)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The number tests run under a comma-decimal locale; it is generated once, when it is missing.
generate_test_locale() {
  locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8' && return 0
  local run=()
  [ "$(id -u)" -eq 0 ] || run=(sudo)
  echo "Generating the locale de_DE.UTF-8" >&2
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
    echo 'de_DE.UTF-8 UTF-8' | "${run[@]}" tee -a /etc/locale.gen >/dev/null
  "${run[@]}" locale-gen >/dev/null
}
trap generate_test_locale EXIT

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
