#!/bin/sh
# Writes one chunk to each output channel.
printf 'out-line\n'
printf 'err-line\n' >&2
exit ${1:-0}
