#!/bin/sh
# Stand-in for the console window: "-e /bin/sh <script>" runs the script with no user input.
[ "$1" = "-e" ] && shift
"$@" </dev/null > "${RECORD_FILE:?}.terminal" 2>&1
