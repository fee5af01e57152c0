#!/bin/sh
# Stand-in for the transmission-line tool: its last argument is the line definition; it writes
# "<Orla_output>/<modelname>.tab", appends the definition path to TLINE_RECORD and exits with
# TLINE_EXIT. With TLINE_BLOCK set it writes nothing and runs until it is killed.
for definition in "$@"; do :; done
if [ -n "$TLINE_RECORD" ]; then printf '%s\n' "$definition" >> "$TLINE_RECORD"; fi
if [ -n "$TLINE_BLOCK" ]; then exec sleep 600; fi
out=$(sed -n 's/.*Orla_output="\([^"]*\)".*/\1/p' "$definition" | head -n 1)
model=$(sed -n 's/.*modelname="\([^"]*\)".*/\1/p' "$definition" | head -n 1)
mkdir -p "$out" && printf 'W-element table\n' > "$out/$model.tab"
exit ${TLINE_EXIT:-0}
