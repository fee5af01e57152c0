#!/bin/sh
# Stand-in for ssh that never reaches a host: records its arguments, one per line.
printf '%s\n' "$@" >> "${RECORD_FILE:?}.ssh"
