#!/bin/sh
# Stand-in for an outside program: records its arguments, one per line, and PATH.
out=${RECORD_FILE:?RECORD_FILE not set}
: > "$out"
for a in "$@"; do printf '%s\n' "$a" >> "$out"; done
printf 'PATH=%s\n' "$PATH" >> "$out.env"
exit ${STUB_EXIT_CODE:-0}
