#!/usr/bin/env bash
# Fuzzes the arithmetic evaluator with libFuzzer under AddressSanitizer and UBSan in its own build
# folder; not part of CTest. Usage: run-fuzz.sh [seconds] [build-dir]
set -euo pipefail
seconds=${1:-120}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
root=$(cd "$src/.." && pwd)
out=${2:-$root/build-fuzz}
mkdir -p "$out/evaluator-corpus"
printf '1/(2*16e9)' > "$out/evaluator-corpus/rate"
printf -- '-(3.5e-12 + 2)*4' > "$out/evaluator-corpus/signs"
clang++ -std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" $(pkg-config --cflags Qt5Core) "$src/framework/ArithmeticEvaluator.cpp" \
    "$here/ArithmeticEvaluatorFuzz.cpp" $(pkg-config --libs Qt5Core) -o "$out/arithmetic_evaluator_fuzz"
cd "$out"
./arithmetic_evaluator_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 evaluator-corpus
