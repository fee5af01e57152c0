#!/bin/sh
# Stand-in for a tool: records its arguments, one per line, and the folder it runs in.
out=${RECORD_FILE:?RECORD_FILE not set}
: > "$out"
for a in "$@"; do printf '%s\n' "$a" >> "$out"; done
pwd > "$out.pwd"
exit ${STUB_EXIT_CODE:-0}
