#!/usr/bin/env bash
# Takes a picture of each of the ten pages, as the application shows them on a 1024x600 screen
# under a virtual X server, and saves one PNG per page. The live page is taken after a few
# seconds of listening to the emulated logger and recording it, with rows in its list and its
# chart.
#   scripts/screenshots.sh [--theme System|Light|Dark] [--scale FACTOR] [OUTPUT_DIR]
#     --theme   the View > Theme choice to start with (default: System, the desktop's colours)
#     --scale   Qt's scale factor (QT_SCALE_FACTOR), on a screen as many times larger: 2 shows
#               the window as a hi-DPI screen of twice the resolution does
#     OUTPUT_DIR  default: /tmp/strandix-screenshots
# BUILD_DIR selects the build tree (default: build; configured and built when needed);
# SCREEN_SIZE another screen at scale 1, e.g. SCREEN_SIZE=800x600.
set -euo pipefail
cd "$(dirname "$0")/.."
theme="" scale=1
while [ $# -gt 0 ]; do
  case "$1" in
    --theme) theme="${2:?--theme needs System, Light or Dark}"; shift 2 ;;
    --scale) scale="${2:?--scale needs a factor}"; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
case "$theme" in ""|System|Light|Dark) ;; *) echo "--theme: System, Light or Dark" >&2; exit 2 ;; esac
[[ "$scale" =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "--scale: a number such as 2 or 1.5" >&2; exit 2; }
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
if [ -n "$theme" ]; then
  # The settings store the program keeps its View > Theme choice in.
  store="$XDG_CONFIG_HOME/Local AppWizard-Generated Applications"
  mkdir -p "$store"
  printf '[View]\nTheme=%s\n' "$theme" >"$store/StrandixSetup.conf"
fi
screen="${SCREEN_SIZE:-1024x600}"
[ "$scale" = 1 ] || screen="$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 1024 * s + 0.5, 600 * s + 0.5 }')"
QT_SCALE_FACTOR="$scale" xvfb-run -a -s "-screen 0 ${screen}x24" \
  "$build/bin/strandix-setup" --demo --screenshots "$out"
ls -1 "$out"/*.png
