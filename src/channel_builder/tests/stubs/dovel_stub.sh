#!/bin/sh
# Stand-in for the channel engine (input, output base, "xml"): appends its arguments as one
# line to DOVEL_RECORD, writes the step response and the Touchstone file of DOVEL_PORTS ports
# beside the output base and exits with DOVEL_EXIT. With DOVEL_PID_FILE it records its process
# id and waits, so a test can stop it.
# Run with the runtime folder of its setting first (four arguments), it appends that folder to
# DOVEL_RUNTIME_RECORD.
if [ $# -eq 4 ]; then
    if [ -n "$DOVEL_RUNTIME_RECORD" ]; then printf '%s\n' "$1" >> "$DOVEL_RUNTIME_RECORD"; fi
    shift
fi
if [ -n "$DOVEL_RECORD" ]; then printf '%s|%s|%s\n' "$1" "$2" "$3" >> "$DOVEL_RECORD"; fi
if [ -n "$DOVEL_PID_FILE" ]; then
    echo $$ > "$DOVEL_PID_FILE"
    exec sleep 60
fi
printf 'time,value\n0,0\n1e-12,0.5\n' > "$2.csv"
printf '! stand-in\n# GHz S MA R 50\n' > "$2.s${DOVEL_PORTS:-4}p"
exit ${DOVEL_EXIT:-0}
