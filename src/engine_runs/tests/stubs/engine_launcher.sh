#!/bin/sh
# An engine launcher as installed: starts the engine, which keeps writing into the results file
# $1, and waits for it. Both process ids go beside the file ($1.launcher, $1.engine). With
# "stubborn" as $2 both ignore a terminate request.
out="$1"
[ "$2" = stubborn ] && trap '' TERM
sh -c 'echo $$ > "$1.engine"; while :; do echo tick >> "$1"; sleep 0.05; done' engine "$out" &
echo $$ > "$out.launcher"
wait
