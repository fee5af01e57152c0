#!/bin/sh
# Stand-in for the outside stack script (installed as <folder>/vostrel.pl by the tests): records
# its arguments, folder and PELMOPATH beside itself and leaves the raw geometry a real run
# would: a fixed five-layer stack, bottom-up, and one box per "ew" conductor line of its input.
# STANDIN_EXIT makes it end with that status; STANDIN_SILENT makes it write nothing;
# STANDIN_RAW names a file it copies as the raw geometry instead.
here=${0%/*}
printf '%s\n' "$*" >>"$here/calls.log"
printf 'PELMOPATH=%s PWD=%s\n' "${PELMOPATH-unset}" "$PWD" >>"$here/env.log"
[ -n "$STANDIN_EXIT" ] && exit "$STANDIN_EXIT"
[ -n "$STANDIN_SILENT" ] && exit 0
for input; do :; done
exec awk -v raw="$STANDIN_RAW" '
function value(line, key,    v) {
    v = substr(line, index(line, key) + length(key))
    return substr(v, 1, index(v, ";") - 1)
}
/^\$name="/ { name = value($0, "$name=\""); sub(/"$/, "", name) }
/^ew / { n++; layer[n] = value($0, "$layer=\""); sub(/"$/, "", layer[n])
         x[n] = value($0, "$startx="); w[n] = value($0, "$w="); g[n] = value($0, "$g=") }
END {
    out = name ".rlgrp"
    if (raw != "") {
        while ((getline line < raw) > 0) print line > out
        exit
    }
    printf "$ begin raphael input file struct=%s\n", name > out
    printf "\tBOX name=\"plymd_diel\"; CX=0; CY=0.5; w=100; h=1; diel=3.9;\n" > out
    printf "\tBOX name=\"m1_diel\"; CX=0; CY=1.25; w=100; h=0.5; diel=3.9;\n" > out
    printf "\tBOX name=\"ild1\"; CX=0; CY=2; w=100; h=1; diel=4.1;\n" > out
    printf "\tBOX name=\"m2_diel\"; CX=0; CY=2.75; w=100; h=0.5; diel=3.9;\n" > out
    printf "\tBOX name=\"passivation\"; CX=0; CY=3.5; w=100; h=1; diel=7;\n" > out
    for (i = 1; i <= n; i++) {
        role = g[i] == 0 ? "return" : "signal" g[i]
        printf "\tBOX name=\"%s_1_%s\"; CX=%s; CY=%s; w=%s; h=0.5; volt=1;\n", \
            layer[i], role, x[i], layer[i] == "m2" ? 2.75 : 1.25, w[i] > out
    }
    printf "   WINDOW X1=-50; Y1=0; X2=50; Y2=4; DIEL=1.0;\n" > out
    printf "   OPTIONS SET_GRID=6000; MAX_ITER=200;\n   POTENTIAL\n" > out
}' "$input"
