#!/bin/sh
# Stand-in for the farm feeder: records its arguments and the folder it was started in.
out=${RECORD_FILE:?RECORD_FILE not set}.feeder
: > "$out"
for a in "$@"; do printf '%s\n' "$a" >> "$out"; done
pwd >> "$out"
