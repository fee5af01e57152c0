#!/bin/sh
# Stand-in for the DOVEL engine's port-tracking run (runtime folder, -CB, input, output): writes
# its arguments, one a line, and its ZVRT_CACHE_ROOT to TRACKING_RECORD, copies TRACKING_OUTPUT
# to the output file when given and exits with TRACKING_EXIT. With TRACKING_HOLD it waits until
# it is killed.
if [ -n "$TRACKING_RECORD" ]; then
    for argument in "$@"; do printf '%s\n' "$argument"; done > "$TRACKING_RECORD"
    printf 'ZVRT_CACHE_ROOT=%s\n' "$ZVRT_CACHE_ROOT" >> "$TRACKING_RECORD"
fi
if [ -n "$TRACKING_HOLD" ]; then exec sleep 600; fi
if [ -n "$TRACKING_OUTPUT" ]; then cp "$TRACKING_OUTPUT" "$4"; fi
exit ${TRACKING_EXIT:-0}
