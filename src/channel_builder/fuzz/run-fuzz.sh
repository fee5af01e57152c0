#!/usr/bin/env bash
# Fuzzes the channel document and line definition readers with libFuzzer under Address and
# UndefinedBehavior sanitizers, in a clang build folder of its own; not part of CTest.
# Usage: run-fuzz.sh [seconds] [build-dir]
set -euo pipefail
seconds=${1:-120}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=${2:-$root/build-fuzz-cb}
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DHARLO_CB_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    > "$out.configure.log"
cmake --build "$out" -j4 --target harlo_channel_document_fuzz
mkdir -p "$out/cb-corpus"
# Seeds: the example project's channel (mode byte 0) and a line definition (mode byte 1).
python3 - "$root/examples/projects/channel_builder_link.harlo" "$out/cb-corpus" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
channel = re.search(r"<DOVEL>.*</DOVEL>", text, re.S).group(0)
open(sys.argv[2] + "/channel", "w").write("\0" + channel)
open(sys.argv[2] + "/line", "w").write('\1<PHYSICAL_TLINE><Definition modelname="m" '
                                       'Orla_output="out" exepath="x"/></PHYSICAL_TLINE>')
PY
cd "$out"
./bin/harlo_channel_document_fuzz -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=8192 -close_fd_mask=3 -print_final_stats=1 cb-corpus
