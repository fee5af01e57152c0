#!/bin/sh
# Stand-in converter: records arguments and PATH, writes its output, exits with STUB_EXIT_CODE.
if [ -n "$RECORD_FILE" ]; then
  : > "$RECORD_FILE"
  for a in "$@"; do printf '%s\n' "$a" >> "$RECORD_FILE"; done
  printf '%s\n' "$PATH" > "$RECORD_FILE.path"
fi
# STUB_STUBBORN: ignores the terminate request (its sleep inherits that) and notes its id.
if [ -n "$STUB_STUBBORN" ]; then trap '' TERM; echo $$ > "$STUB_STUBBORN"; fi
# STUB_PID: notes its id.
[ -n "$STUB_PID" ] && echo $$ > "$STUB_PID"
if [ -n "$STUB_SLEEP" ]; then sleep "$STUB_SLEEP"; fi
for last; do :; done
[ -n "$last" ] && printf 'converted\n' > "$last"
# STUB_CRASH: dies of a signal, as a crashing converter does.
[ -n "$STUB_CRASH" ] && kill -SEGV $$
exit ${STUB_EXIT_CODE:-0}
