#!/bin/sh
# Stand-in for the DOVEL engine's conversion "-xml input output 1": records its arguments and
# writes a small channel document to the output; STUB_EXIT_CODE forces a failure.
[ -n "$DOVEL_RECORD" ] && printf '%s\n' "$@" > "$DOVEL_RECORD"
[ -n "$STUB_EXIT_CODE" ] && exit "$STUB_EXIT_CODE"
[ "$1" = "-xml" ] || exit 2
cat > "$3" <<'XML'
<DOVEL><OPTIONS><param label="slope" value="33e-12"/></OPTIONS><CascadeList><Component row="1" column="1" type="Spar" filename="conv.s2p" ports="2"/></CascadeList></DOVEL>
XML
