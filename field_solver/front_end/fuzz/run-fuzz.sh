#!/usr/bin/env bash
# Fuzzes the .imp reader with libFuzzer under AddressSanitizer (leaks included) in its own
# build folder; not part of CTest. Usage: run-fuzz.sh [seconds] [build-dir]
set -euo pipefail
seconds=${1:-180}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
root=$(cd "$src/../.." && pwd)
out=${2:-$root/build-fuzz}
mkdir -p "$out/corpus"
cp "$root"/examples/imp/*.imp "$out/corpus/"
sources=(ImpReader ImpStack ImpConductors ImpTokenStream OrlaHelpers ErrorText RunRecords DenseMatrix)
files=()
for s in "${sources[@]}"; do files+=("$src/$s.cpp"); done
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" "${files[@]}" "$here/ImpReaderFuzz.cpp" -o "$out/imp_reader_fuzz"
cd "$out"
# Reader output (warnings, refused files) is noise here; -close_fd_mask silences it.
./imp_reader_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -close_fd_mask=3 -print_final_stats=1 corpus
