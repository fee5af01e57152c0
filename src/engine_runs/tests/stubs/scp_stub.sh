#!/bin/sh
# Stand-in for scp: records its arguments (one per line, appended as one call per block), then
# copies locally, reading "host:path" as the local path. Fails as OpenSSH's scp does: exit 1
# with "scp: <path>: No such file or directory" on stderr.
out=${RECORD_FILE:?RECORD_FILE not set}
printf 'CALL\n' >> "$out"
for a in "$@"; do printf '%s\n' "$a" >> "$out"; done
[ -n "$STUB_SLEEP" ] && sleep "$STUB_SLEEP"
[ -n "$STUB_EXIT_CODE" ] && exit "$STUB_EXIT_CODE"
while [ $# -gt 0 ] && [ "$1" != "--" ]; do shift; done
[ "$1" = "--" ] && shift
src=${1#*:}; dst=${2#*:}
case "$1" in /*|./*) src=$1 ;; esac
case "$2" in /*|./*) dst=$2 ;; esac
[ -f "$src" ] || { printf 'scp: %s: No such file or directory\n' "$src" >&2; exit 1; }
[ -d "$(dirname "$dst")" ] || { printf 'scp: %s: No such file or directory\n' "$dst" >&2; exit 1; }
if [ -n "$STUB_CRLF" ]; then sed 's/$/\r/' "$src" > "$dst"; else cp "$src" "$dst"; fi
