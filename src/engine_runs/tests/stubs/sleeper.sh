#!/bin/sh
# A converter that takes too long, then would write its output file.
sleep "${STUB_SLEEP:-30}"
printf 'late\n' > "$2"
