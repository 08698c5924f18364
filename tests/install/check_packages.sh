#!/usr/bin/env bash
# Checks the two Debian packages as a Debian maintainer would: lintian reports no error and no
# warning on either; strandix-cli depends on no Qt or X11 library; strandix-setup depends on
# strandix-cli of the same version and recommends Qt's Wayland platform and SVG icon engine; the
# window icon is there as a drawing and at every size; no file is in both; and, unpacked into a
# staging root, the programs start.
#   check_packages.sh STRANDIX_CLI.deb STRANDIX_SETUP.deb
set -euo pipefail
cli="$1" gui="$2"
staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

echo "== lintian"
lintian --display-info --fail-on error,warning "$cli" "$gui" || fail "lintian reports errors or warnings"

cli_depends="$(dpkg-deb -f "$cli" Depends)"
gui_depends="$(dpkg-deb -f "$gui" Depends)"
version="$(dpkg-deb -f "$cli" Version)"
echo "strandix-cli depends on: $cli_depends"
if grep -Eio '(libqt[^,]*|libx11[^,]*|libxcb[^,]*|libgl[^,]*|libopengl[^,]*)' <<<"$cli_depends"; then
  fail "strandix-cli pulls in Qt or X11"
fi
grep -q "strandix-cli (= $version)" <<<"$gui_depends" || fail "strandix-setup does not depend on strandix-cli (= $version)"
grep -qi 'libqt6widgets' <<<"$gui_depends" || fail "strandix-setup does not depend on the Qt libraries"
gui_recommends="$(dpkg-deb -f "$gui" Recommends)"
for package in qt6-wayland libqt6svg6; do
  grep -Eq "(^|, )$package(,|$| )" <<<"$gui_recommends" || fail "strandix-setup does not recommend $package"
done

files_of() { dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's#^\./##' | sort; }
cli_files="$(files_of "$cli")" gui_files="$(files_of "$gui")"
both="$(comm -12 <(echo "$cli_files") <(echo "$gui_files"))"
[ -z "$both" ] || fail "in both packages: $both"
for file in usr/bin/strandix-cli usr/bin/strandix-logger-sim usr/lib/udev/rules.d/60-strandix-serial.rules \
            usr/share/doc/strandix-cli/README.Debian usr/share/man/man1/strandix-cli.1.gz; do
  grep -qx "$file" <<<"$cli_files" || fail "not in strandix-cli: /$file"
done
for file in usr/bin/strandix-setup usr/share/man/man1/strandix-setup.1.gz \
            usr/share/applications/org.strandix.StrandixSetup.desktop \
            usr/share/icons/hicolor/scalable/apps/org.strandix.StrandixSetup.svg \
            usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/org.strandix.StrandixSetup.png; do
  grep -qx "$file" <<<"$gui_files" || fail "not in strandix-setup: /$file"
done

# Unpacked into a staging root, the programs start (their libraries are this machine's).
dpkg-deb -x "$cli" "$staging"
dpkg-deb -x "$gui" "$staging"
grep -q "^strandix-cli " <<<"$("$staging/usr/bin/strandix-cli" --version)" || fail "strandix-cli --version"
grep -q "^strandix-logger-sim " <<<"$("$staging/usr/bin/strandix-logger-sim" --version)" || fail "strandix-logger-sim --version"
grep -q "StrandixSetup\|strandix-setup" <<<"$(QT_QPA_PLATFORM=offscreen "$staging/usr/bin/strandix-setup" --version)" ||
  fail "strandix-setup --version"
grep -q . <<<"$("$staging/usr/bin/strandix-cli" new)" || fail "strandix-cli new"

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "package checks passed: lintian clean, strandix-cli without Qt, the split, the programs start"
