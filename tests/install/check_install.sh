#!/usr/bin/env bash
# Installs a build tree into staging roots, one per Debian package (the install components "cli"
# for strandix-cli and "gui" for strandix-setup), and checks the split and what a Linux desktop
# gets: the programs, the sensor catalogue, the udev rule, each package's documents, the desktop
# entry, icons, MIME type and AppStream metadata (validated), compressed manual pages that render
# without warnings, and the bash completion. The command-line package must not need Qt or X11. The Ansible
# collection must be where Ansible finds it.
#   check_install.sh BUILD_DIR APP_ID WITH_GUI
set -euo pipefail
build="$1" app_id="$2" with_gui="$3"
staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cli_root="$staging/cli" gui_root="$staging/gui"
cmake --install "$build" --component cli --prefix "$cli_root/usr" >/dev/null
mkdir -p "$gui_root"
if [ "$with_gui" = ON ]; then
  cmake --install "$build" --component gui --prefix "$gui_root/usr" >/dev/null
fi
# Everything belongs to one of the two packages.
cmake --install "$build" --component Unspecified --prefix "$staging/unspecified/usr" >/dev/null
[ -z "$(find "$staging/unspecified" -type f 2>/dev/null)" ] || fail "installed outside both packages: $(find "$staging/unspecified" -type f)"

cli_files=(
  usr/bin/strandix-cli usr/bin/strandix-logger-sim
  usr/share/strandix/sensor.ini usr/share/strandix/configuration.schema.json
  usr/share/ansible/collections/ansible_collections/strandix/logger/galaxy.yml
  usr/share/ansible/collections/ansible_collections/strandix/logger/plugins/modules/config.py
  usr/share/ansible/collections/ansible_collections/strandix/logger/plugins/modules/info.py
  usr/share/ansible/collections/ansible_collections/strandix/logger/plugins/module_utils/strandix.py
  usr/share/ansible/collections/ansible_collections/strandix/logger/plugins/doc_fragments/link.py
  usr/share/doc/strandix-cli/examples/ansible/site.yml
  usr/share/man/man1/strandix-cli.1.gz usr/share/man/man1/strandix-logger-sim.1.gz
  usr/share/bash-completion/completions/strandix-cli
  usr/lib/udev/rules.d/60-strandix-serial.rules
  usr/share/doc/strandix-cli/copyright usr/share/doc/strandix-cli/changelog.Debian.gz
  usr/share/doc/strandix-cli/README.Debian usr/share/lintian/overrides/strandix-cli
)
gui_files=()
if [ "$with_gui" = ON ]; then
  gui_files=(
    usr/bin/strandix-setup usr/share/man/man1/strandix-setup.1.gz
    "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml"
    "usr/share/mime/packages/$app_id.xml" "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    usr/share/doc/strandix-setup/copyright usr/share/doc/strandix-setup/changelog.Debian.gz
    usr/share/lintian/overrides/strandix-setup
  )
  for size in 16 32 48 64 128 256; do
    gui_files+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
  done
fi
for file in "${cli_files[@]}"; do
  [ -s "$cli_root/$file" ] || fail "not in strandix-cli: /$file"
done
for file in "${gui_files[@]}"; do
  [ -s "$gui_root/$file" ] || fail "not in strandix-setup: /$file"
  [ ! -e "$cli_root/$file" ] || fail "the desktop application's /$file is in strandix-cli"
done
# strandix-setup holds the desktop application's files and nothing else.
extra="$(cd "$gui_root" && find . -type f | sed 's#^\./##' | sort |
         comm -23 - <(printf '%s\n' "${gui_files[@]}" | sort))"
[ -z "$extra" ] || fail "strandix-setup also holds: $extra"
# The command-line package pulls in no Qt and no X11: none of its programs needs their libraries.
for program in "$cli_root"/usr/bin/*; do
  needed="$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
  [ -n "$needed" ] || fail "no libraries listed by $(basename "$program")"
  qt="$(grep -Ei '^lib(qt|x11|xcb|gl|egl|opengl|fontconfig|freetype)' <<<"$needed" || true)"
  [ -z "$qt" ] || fail "$(basename "$program") needs $(tr '\n' ' ' <<<"$qt")"
done

if [ "$with_gui" = ON ]; then
  share="$gui_root/usr/share"
  desktop-file-validate "$share/applications/$app_id.desktop" || fail "desktop entry"
  appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" >/dev/null ||
    fail "AppStream metadata"
  xmllint --noout "$share/mime/packages/$app_id.xml" 2>/dev/null || [ $? -eq 127 ] ||
    fail "MIME package"
fi

for page in "$cli_root"/usr/share/man/man1/*.1.gz "$gui_root"/usr/share/man/man1/*.1.gz; do
  [ -e "$page" ] || continue
  gzip -t "$page" 2>/dev/null || fail "$(basename "$page") is not gzip-compressed"
  warnings="$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  grep -q "^NAME" <<<"$(MANWIDTH=80 man -l "$page" 2>/dev/null)" || fail "$(basename "$page") does not render"
done

# The installed collection, as Ansible finds it there (it comes with strandix-cli).
if command -v ansible-doc >/dev/null; then
  # Read whole before the search: grep -q stops at the first match, and under pipefail the
  # writer's broken pipe would count as a failure.
  doc="$(ANSIBLE_COLLECTIONS_PATH="$cli_root/usr/share/ansible/collections" ansible-doc strandix.logger.config 2>&1 || true)"
  grep -q "^> STRANDIX.LOGGER.CONFIG" <<<"$doc" ||
    fail "ansible-doc of the installed strandix.logger.config: $(head -c 2000 <<<"$doc")"
fi

# The completion, as bash runs it for "strandix-cli ret<TAB>" and "strandix-cli retrieve --ba<TAB>".
complete_line() {
  PATH="$cli_root/usr/bin:$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _strandix_cli strandix-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    echo "${COMPREPLY[*]}"' _ "$cli_root/usr/share/bash-completion/completions/strandix-cli" "$@"
}
[ "$(complete_line strandix-cli ret)" = retrieve ] || fail "completion of 'strandix-cli ret': '$(complete_line strandix-cli ret)'"
[ "$(complete_line strandix-cli ren)" = render ] || fail "completion of 'strandix-cli ren': '$(complete_line strandix-cli ren)'"
[ "$(complete_line strandix-cli retrieve --ba)" = --baud ] ||
  fail "completion of 'strandix-cli retrieve --ba': '$(complete_line strandix-cli retrieve --ba)'"
[ "$(complete_line strandix-cli send x.txt --baud 96)" = 9600 ] || fail "completion of a baud rate"

if [ "$failures" -ne 0 ]; then
  echo "$failures install check(s) failed" >&2
  exit 1
fi
echo "install checks passed: ${#cli_files[@]} + ${#gui_files[@]} files in two packages, no Qt in strandix-cli," \
     "validators, manual pages, completion"
