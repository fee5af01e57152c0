#!/usr/bin/env bash
# Fuzzes the geometry-file readers (and the region builder they call) with libFuzzer under
# AddressSanitizer and UBSan in a build folder of their own; not part of CTest.
# Usage: run-fuzz.sh [seconds] [build-dir]
set -euo pipefail
seconds=${1:-180}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
root=$(cd "$src/../../.." && pwd)
front=$root/field_solver/front_end
out=${2:-$root/build-fuzz-mesh}
mkdir -p "$out/corpus"
cp "$here"/seeds/* "$out/corpus/"
files=()
for s in GeometryLists MeshFileReader PolygonClip RaphaelReader RegionBuilder RegionGraph ScanGeometry \
         StackGeometry; do
    files+=("$src/$s.cpp")
done
# The reader writes a .poly dump only under FEM_MESH_DATA; the fuzzer links the dump writer
# from the mesh-domain file, and the mesher seam is left out (nothing here meshes).
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" -I"$front" $(pkg-config --cflags polyclipping) "${files[@]}" "$here/FuzzStubs.cpp" "$here/GeometryReaderFuzz.cpp" \
    -lpolyclipping -o "$out/geometry_reader_fuzz"
cd "$out"
./geometry_reader_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -close_fd_mask=3 -print_final_stats=1 corpus
