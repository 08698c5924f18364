#!/usr/bin/env bash
# Writes a manual page whose option and command sections come from the program's own --help,
# so the page always matches the program it describes; the prose sections come from PAGE.head
# (before the options) and PAGE.tail (after them), written by hand in man(7) markup.
#   make-manpage.sh PROGRAM PAGE_STEM OUTPUT VERSION DATE
# For a program with subcommands (a "Subcommands:" section in its help), every subcommand's
# --help becomes a subsection of COMMANDS.
set -euo pipefail
program="$1" stem="$2" output="$3" version="$4" date="$5"
name="$(basename "$stem")"
title="$(printf '%s' "$name" | tr '[:lower:]' '[:upper:]')"

# The help of a program, with the build tree's path of the program replaced by its name.
help_of() {
  "$program" "$@" --help 2>/dev/null | sed "s#$program#$name#g; s#^Usage: [^ ]*/$name#Usage: $name#"
}

# Turns one help text into man(7) markup: "Usage:" becomes a synopsis line, each option a .TP
# entry, wrapped description lines join their option, other lines stay paragraphs.
format_help() {
  awk '
    function esc(s) { gsub(/\\/, "\\e", s); if (s ~ /^[.\047]/) s = "\\&" s; return s }
    function flush() { if (opt != "") { print ".TP"; print "\\fB" esc(opt) "\\fR"; if (desc != "") print esc(desc) }; opt = ""; desc = "" }
    /^Usage: / { flush(); sub(/^Usage: /, ""); print ".PP"; print "\\fB" esc($0) "\\fR"; next }
    /^(Options|Subcommands|Arguments|Positionals):/ { flush(); section = $0; next }
    section == "Subcommands:" { next }
    /^                    +[^ ]/ { line = $0; sub(/^ +/, "", line); desc = desc " " line; next }
    /^  [^ ]/ {
      flush(); line = $0; sub(/^  /, "", line)
      split_at = match(line, /  +/)
      if (split_at > 0) { opt = substr(line, 1, split_at - 1); desc = substr(line, split_at); sub(/^ +/, "", desc) }
      else { opt = line; desc = "" }
      next
    }
    /^$/ { flush(); next }
    { flush(); print ".PP"; print esc($0) }
    END { flush() }
  '
}

subcommands() {
  help_of | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { on = 0 }'
}

{
  printf '.TH %s 1 "%s" "StrandixSetup %s" "User Commands"\n' "$title" "$date" "$version"
  cat "$stem.head"
  echo ".SH OPTIONS"
  help_of | sed "0,/^Usage:/{/^Usage:/!d}" | format_help
  commands="$(subcommands)"
  if [ -n "$commands" ]; then
    echo ".SH COMMANDS"
    for command in $commands; do
      echo ".SS $command"
      help_of "$command" | format_help
    done
  fi
  cat "$stem.tail"
} > "$output.tmp"
mv "$output.tmp" "$output"
