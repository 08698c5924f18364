#!/usr/bin/env bash
# Starts the desktop application once under a headless Weston compositor on Qt's native Wayland
# platform, lets it bring every page to the front and save a picture of each (its --screenshots
# mode), and checks that it ended with status 0 and left one PNG per page. Runs without a
# display or a terminal, as root too (as in CI); the compositor is ended however the test ends.
#   wayland_screenshots.sh STRANDIX_SETUP QT_PLUGIN_DIR [OUTPUT_DIR]
# OUTPUT_DIR keeps the pictures (default: a temporary folder, removed at the end).
# Exits 77 (skipped) when Weston or Qt's Wayland platform plugin is not installed.
set -euo pipefail
program="$1" plugin_dir="$2" keep="${3:-}"
readonly skip=77 page_count=10 socket_deadline_s=10 run_deadline_s=120

if ! command -v weston >/dev/null; then
  echo "SKIPPED: weston is not installed (Debian package weston; scripts/install-deps.sh installs it)"
  exit $skip
fi
if ! compgen -G "$plugin_dir/platforms/libqwayland-*.so" >/dev/null; then
  echo "SKIPPED: Qt's Wayland platform plugin is not in $plugin_dir/platforms" \
       "(Debian package qt6-wayland; scripts/install-deps.sh installs it)"
  exit $skip
fi

# A private runtime folder (Wayland wants it 0700 and owned by the user) holds the compositor's
# socket; a fresh settings store keeps the user's recent files and theme out of the pictures.
work="$(mktemp -d)"
chmod 0700 "$work"
mkdir -m 0700 "$work/runtime" "$work/config"
pictures="${keep:-$work/pictures}"
mkdir -p "$pictures"
socket="strandix-test-$$"
weston_pid=""
finish() {
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM

# The kiosk shell starts no helper clients (panel, keyboard) and shows the one window
# full-screen on the 1024 x 600 output.
XDG_RUNTIME_DIR="$work/runtime" weston --backend=headless-backend.so --shell=kiosk-shell.so \
  --no-config --idle-time=0 --width=1024 --height=600 --socket="$socket" \
  --log="$work/weston.log" </dev/null >/dev/null 2>&1 &
weston_pid=$!

# Ready when its socket is there; given up when it ends or the deadline passes.
deadline=$((SECONDS + socket_deadline_s))
until [ -S "$work/runtime/$socket" ]; do
  if ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "FAIL: weston ended before it was ready:" >&2
    cat "$work/weston.log" >&2 || true
    exit 1
  fi
  if [ $SECONDS -ge $deadline ]; then
    echo "FAIL: weston's socket did not appear within ${socket_deadline_s} s" >&2
    cat "$work/weston.log" >&2 || true
    exit 1
  fi
  sleep 0.05
done

status=0
env -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
    XDG_CONFIG_HOME="$work/config" \
    timeout --kill-after=5 "$run_deadline_s" "$program" --screenshots "$pictures" </dev/null || status=$?
if [ $status -ne 0 ]; then
  echo "FAIL: strandix-setup under Wayland ended with status $status" >&2
  cat "$work/weston.log" >&2 || true
  exit 1
fi

failures=0
count=0
for picture in "$pictures"/page*.png; do
  [ -e "$picture" ] || continue
  count=$((count + 1))
  # A PNG starts with its eight-byte signature; an empty or cut file does not.
  if [ "$(head -c 8 "$picture" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
    echo "FAIL: $(basename "$picture") is not a PNG picture" >&2
    failures=$((failures + 1))
    continue
  fi
  # Width and height, from the header chunk: the whole window, not an empty or unshown one.
  read -r width height < <(od -An -tu1 -j16 -N8 "$picture" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  if [ "$width" -lt 640 ] || [ "$height" -lt 400 ]; then
    echo "FAIL: $(basename "$picture") is only $width x $height pixels" >&2
    failures=$((failures + 1))
  fi
done
if [ $count -ne $page_count ]; then
  echo "FAIL: $count pictures instead of one for each of the $page_count pages:" >&2
  ls -l "$pictures" >&2
  failures=$((failures + 1))
fi
[ $failures -eq 0 ] || exit 1
echo "every page shown and pictured under Wayland (headless Weston): $count pictures"
