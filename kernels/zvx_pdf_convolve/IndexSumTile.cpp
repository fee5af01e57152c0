#include "zvx_pdf_convolve/IndexSumTile.h"

#include <cstring>

namespace zvx {
namespace {

typedef double Vec4 __attribute__((vector_size(32)));
constexpr int kVectors = kSumLanes / 4;

// The tile's loop, compiled once for every instruction set it is dispatched to. Each lane's sum
// is one chain of additions in row order; products are rounded before they are added, as in
// the defining order (no fused multiply-add: the instruction sets below have none).
template <int>
inline __attribute__((always_inline)) void sumTileRows(const SumTile& tile, double* sum,
                                                       double* least, double* most) {
    Vec4 s[kVectors], lo[kVectors], hi[kVectors];
    std::memcpy(s, sum, sizeof s);
    std::memcpy(lo, least, sizeof lo);
    std::memcpy(hi, most, sizeof hi);
    for (size_t j = tile.firstRow; j < tile.endRow; ++j) {
        const double w = tile.weight[j], a = tile.value[j];
        const long t = tile.firstSum - tile.index[j];
        const double* probability = tile.probability + t;
        const double* offset = tile.offset + t;
        // Unrolled, so that the sums and extremes stay in registers.
#pragma GCC unroll 4
        for (int g = 0; g < kVectors; ++g) {
            Vec4 pb, b;
            std::memcpy(&pb, probability + 4 * g, sizeof pb);
            std::memcpy(&b, offset + 4 * g, sizeof b);
            s[g] += w * pb;
            // A NaN offset (no row there) compares false and leaves the extremes.
            const Vec4 x = b + a;
            lo[g] = x < lo[g] ? x : lo[g];
            hi[g] = x > hi[g] ? x : hi[g];
        }
    }
    std::memcpy(sum, s, sizeof s);
    std::memcpy(least, lo, sizeof lo);
    std::memcpy(most, hi, sizeof hi);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZVX_SUM_TILE_AVX 1
__attribute__((target("avx"))) void sumTileAvx(const SumTile& tile, double* sum, double* least,
                                               double* most) {
    sumTileRows<1>(tile, sum, least, most);
}
#endif

}  // namespace

void addSumTilePortable(const SumTile& tile, double* sum, double* least, double* most) {
    sumTileRows<0>(tile, sum, least, most);
}

bool addSumTileVector(const SumTile& tile, double* sum, double* least, double* most) {
#ifdef ZVX_SUM_TILE_AVX
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx")) {
        sumTileAvx(tile, sum, least, most);
        return true;
    }
#endif
    return false;
}

void addSumTile(const SumTile& tile, double* sum, double* least, double* most) {
    if (!addSumTileVector(tile, sum, least, most)) addSumTilePortable(tile, sum, least, most);
}

}  // namespace zvx
