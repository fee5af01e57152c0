#!/bin/sh
# Stand-in for ssh: records its arguments, then runs the remote command here with bash, as
# the farm host's login shell would.
out=${RECORD_FILE:?RECORD_FILE not set}.ssh
printf 'CALL\n' >> "$out"
for a in "$@"; do printf '%s\n' "$a" >> "$out"; done
# STUB_SSH_SLEEP: a connection that hangs (a password prompt nobody answers).
[ -n "$STUB_SSH_SLEEP" ] && exec sleep "$STUB_SSH_SLEEP"
while [ $# -gt 0 ] && [ "$1" != "--" ]; do shift; done
shift 2
exec bash -c "$*" </dev/null
