#!/bin/sh
# Stand-in for the DOE generator: records its arguments and its input file, then writes a
# split-variable file at the output path (or fails with DOE_STUB_EXIT).
if [ -n "$DOE_STUB_RECORD" ]; then
    printf '%s\n' "$@" > "$DOE_STUB_RECORD"
    cp "$1" "$DOE_STUB_RECORD.input"
fi
if [ -n "$DOE_STUB_EXIT" ]; then
    exit "$DOE_STUB_EXIT"
fi
printf 'length,width\n10,1\n20,2\n30,3\n' > "$2"
exit 0
