#!/usr/bin/env bash
# Fuzzes the help index-page parser with libFuzzer under AddressSanitizer and UBSan in its own
# clang build folder; not part of CTest. Usage: run-fuzz.sh [seconds] [build-dir]
set -euo pipefail
seconds=${1:-120}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
out=${2:-$root/build-fuzz-help}
flags="-g -O1 -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DHARLO_FUZZERS=ON >/dev/null
cmake --build "$out" -j4 --target help_index_fuzz
mkdir -p "$out/help-corpus"
printf 'Section 3: Eye Width, Eye_Width\r\nJitter, Jitter_Page<br>Chapter 2: Setup\n' \
    > "$out/help-corpus/seed.txt"
cd "$out"
./bin/help_index_fuzz -max_total_time="$seconds" -timeout=10 -max_len=4096 \
    -print_final_stats=1 "$out/help-corpus"
