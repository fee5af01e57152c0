#!/usr/bin/env bash
# Fuzzes the cascade functions of the canvas (grid size, port counts, mappings, normalisation)
# with libFuzzer under AddressSanitizer and UBSan in its own build folder; not part of CTest.
# Usage: run-cascade-fuzz.sh [seconds] [build-dir]
set -euo pipefail
seconds=${1:-120}
here=$(cd "$(dirname "$0")" && pwd)
cb=$(cd "$here/.." && pwd)
root=$(cd "$cb/../.." && pwd)
out=${2:-$root/build-fuzz}
mkdir -p "$out/cascade_corpus"
cat > "$out/cascade_corpus/seed.xml" <<'XML'
<DOVEL><CascadeList><Source/><Sink/>
<Component row="1" column="2" ports="4" expand_ports="6" left_thrumap_ports="[1;2 3]" right_ports="[4 5]"/>
<Component row="2" column="1" ports="2" left_ports="[1]" right_ports="[2]"/>
<Link type="src" to_row="2" to_column="1" port_mapping="[7 8;1 2]"/>
<Link type="merge" to_row="1" to_column="2" connected_to_row="2" connected_to_column="1" to_port_mapping="[1;2]"/>
<Link type="sink" from_row="1" from_column="2" port_mapping="[;3]" prev_port_mapping="[1;1]"/>
</CascadeList></DOVEL>
XML
clang++ -std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" $(pkg-config --cflags Qt5Xml Qt5Core) \
    "$cb/ChannelGridDocument.cpp" "$cb/CascadeNormalisation.cpp" "$root/src/framework/Logger.cpp" \
    "$root/src/framework/LoggerSink.cpp" "$here/CascadeDocumentFuzz.cpp" \
    $(pkg-config --libs Qt5Xml Qt5Core) -o "$out/cascade_document_fuzz"
cd "$out"
./cascade_document_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 cascade_corpus
