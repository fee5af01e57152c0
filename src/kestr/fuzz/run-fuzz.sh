#!/usr/bin/env bash
# Fuzzes a KESTR reader with libFuzzer under AddressSanitizer and UBSan (leaks included) in its
# own clang build folder; not part of CTest.
# Usage: run-fuzz.sh [seconds] [build-dir] [cfg|results]
set -euo pipefail
seconds=${1:-300}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=${2:-$root/build-fuzz-kestr}
flags="-g -O1 -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DHARLO_FUZZERS=ON >/dev/null
which=${3:-cfg}
case "$which" in
  cfg) target=kestr_cfg_fuzz; seeds=("$here"/corpus/*.cfg); max_len=4096 ;;
  results) target=kestr_results_fuzz; seeds=("$here"/corpus-results/*); max_len=8192 ;;
  *) echo "unknown target: $which" >&2; exit 2 ;;
esac
cmake --build "$out" -j4 --target "$target"
mkdir -p "$out/kestr-corpus-$which"
cp "${seeds[@]}" "$out/kestr-corpus-$which/"
cd "$out"
# Reader output is noise here; -close_fd_mask silences it.
./bin/$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=$max_len \
    -close_fd_mask=3 -print_final_stats=1 "$out/kestr-corpus-$which"
