#!/usr/bin/env bash
# Installs a build tree into a staging directory and checks what a Linux desktop gets: the
# programs, the sensor catalogue, the desktop entry, icons, MIME type and AppStream metadata
# (validated), manual pages that render without warnings, the bash completion, and the Ansible
# collection where Ansible finds it.
#   check_install.sh BUILD_DIR APP_ID WITH_GUI
set -euo pipefail
build="$1" app_id="$2" with_gui="$3"
staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$staging/usr" >/dev/null
share="$staging/usr/share"

expected=(
  usr/bin/strandix-cli usr/bin/strandix-logger-sim
  usr/share/strandix/sensor.ini usr/share/strandix/configuration.schema.json
  usr/share/ansible/collections/ansible_collections/strandix/logger/galaxy.yml
  usr/share/ansible/collections/ansible_collections/strandix/logger/plugins/modules/config.py
  usr/share/ansible/collections/ansible_collections/strandix/logger/plugins/modules/info.py
  usr/share/ansible/collections/ansible_collections/strandix/logger/plugins/module_utils/strandix.py
  usr/share/doc/strandix-setup/examples/ansible/site.yml
  usr/share/man/man1/strandix-cli.1 usr/share/man/man1/strandix-logger-sim.1
  usr/share/bash-completion/completions/strandix-cli
  usr/share/doc/strandix-setup/copyright
)
if [ "$with_gui" = ON ]; then
  expected+=(
    usr/bin/strandix-setup usr/share/man/man1/strandix-setup.1
    "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml"
    "usr/share/mime/packages/$app_id.xml" "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  )
  for size in 16 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
  done
fi
for file in "${expected[@]}"; do
  [ -s "$staging/$file" ] || fail "not installed: /$file"
done

if [ "$with_gui" = ON ]; then
  desktop-file-validate "$share/applications/$app_id.desktop" || fail "desktop entry"
  appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" >/dev/null ||
    fail "AppStream metadata"
  xmllint --noout "$share/mime/packages/$app_id.xml" 2>/dev/null || [ $? -eq 127 ] ||
    fail "MIME package"
fi

for page in "$share"/man/man1/*.1; do
  warnings="$(groff -man -Tutf8 -ww -z "$page" 2>&1)"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "$(basename "$page") does not render"
done

# The installed collection, as Ansible finds it there.
if command -v ansible-doc >/dev/null; then
  ANSIBLE_COLLECTIONS_PATH="$share/ansible/collections" ansible-doc strandix.logger.config 2>&1 |
    grep -q "^> STRANDIX.LOGGER.CONFIG" || fail "ansible-doc of the installed strandix.logger.config"
fi

# The completion, as bash runs it for "strandix-cli ret<TAB>" and "strandix-cli retrieve --ba<TAB>".
complete_line() {
  PATH="$staging/usr/bin:$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _strandix_cli strandix-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    echo "${COMPREPLY[*]}"' _ "$share/bash-completion/completions/strandix-cli" "$@"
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
echo "install checks passed: ${#expected[@]} files, validators, manual pages, completion"
