#!/bin/sh
# Writes the help2man include file of the manual page from the tool's own help:
# DESCRIPTION is `videodvd --help` up to its options, its commands as tagged
# paragraphs; COMMANDS has a subsection per command with what
# `videodvd COMMAND --help` prints (every option of the command).
#
#   include.sh TOOL OUTPUT
set -eu
tool="$1"
output="$2"

# roff: a text line of the help, escaped; tags and section titles of the help
# set apart.
awk_roff='
function esc(s) {
  gsub(/\\/, "\\e", s)
  gsub(/-/, "\\-", s)
  sub(/^[.'"'"']/, "\\\\\\&&", s)
  return s
}
# "-h,--help" and "--media TEXT": the option names bold, the rest italic.
function tag(s,    n, words, i, out, w) {
  gsub(/,/, ", ", s)
  n = split(s, words, " ")
  out = ""
  for (i = 1; i <= n; i++) {
    w = words[i]
    if (w ~ /^-/ || w ~ /^[a-z]/) out = out (out == "" ? "" : " ") "\\fB" esc(w) "\\fR"
    else out = out (out == "" ? "" : " ") "\\fI" esc(w) "\\fR"
  }
  return out
}
'

# The top-level help: the text before "Commands:" as paragraphs, each command
# as a tagged paragraph whose tag is its synopsis (continued on the lines
# indented less than its description).
top="$("$tool" --help)"
commands="$(printf '%s\n' "$top" | awk '
  /^[^ ]/ { in_commands = ($0 == "Commands:"); next }
  in_commands && /^  [a-z]/ { print $1 }')"

{
  echo "[=DESCRIPTION]"
  echo ".nh"
  printf '%s\n' "$top" | awk "$awk_roff"'
    /^Usage:/ { next }
    /^Commands:$/ { section = "commands"; print ".SS Commands"; next }
    /^[^ ].*:$/ { section = "other"; next }
    section == "" && /^$/ { paragraph = text; next }
    section == "" { if (paragraph) print ".PP"; print esc($0); text = 1; paragraph = 0; next }
    section == "commands" && /^  [a-z]/ {
      line = substr($0, 3)
      synopsis = line; description = ""
      if (length($0) > 32 && substr($0, 31, 2) == "  ") {
        synopsis = substr($0, 3, 29); description = substr($0, 33)
      }
      sub(/ +$/, "", synopsis)
      print ".TP"; printf "\\fB%s\\fR", esc(synopsis); pending = 1
      if (description != "") { print ""; print esc(description); pending = 0 }
      next
    }
    section == "commands" && /^                                [^ ]/ {
      if (pending) { print ""; pending = 0 }
      print esc(substr($0, 33)); next
    }
    section == "commands" && /^ +[^ ]/ {
      line = $0; sub(/^ +/, "", line); printf " \\fB%s\\fR", esc(line); next
    }
    END { if (pending) print "" }'

  echo "[COMMANDS]"
  for command in $commands; do
    # A command that takes no --help says so on standard error, with its usage.
    if help="$("$tool" "$command" --help 2>/dev/null)"; then :; else
      help="$("$tool" "$command" --help 2>&1 | grep -v "^videodvd $command:" || true)"
    fi
    printf '.SS "videodvd %s"\n' "$command"
    printf '%s\n' "$help" | awk "$awk_roff"'
      /^$/ { paragraph = 1; next }
      /^Usage: / { print ".PP"; print "\\fBUsage:\\fR " esc(substr($0, 8)); paragraph = 0; next }
      /^[A-Z][A-Za-z ]*:$/ { print ".PP"; print "\\fI" esc($0) "\\fR"; paragraph = 0; next }
      /^  [^ ]/ {
        line = substr($0, 3); gap = index(line, "  ")
        print ".TP"
        if (gap) {
          description = substr(line, gap); sub(/^ +/, "", description)
          print tag(substr(line, 1, gap - 1)); print esc(description)
        } else {
          print tag(line)
        }
        paragraph = 0; next
      }
      /^ +[^ ]/ { line = $0; sub(/^ +/, "", line); print esc(line); next }
      { if (paragraph || NR == 1) print ".PP"; print esc($0); paragraph = 0 }'
  done
} >"$output.tmp"
mv "$output.tmp" "$output"
