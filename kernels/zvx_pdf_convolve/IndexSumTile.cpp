#include "zvx_pdf_convolve/IndexSumTile.h"

#include <cstring>
#include <initializer_list>

namespace zvx {
namespace {

typedef double Vec4 __attribute__((vector_size(32)));
typedef double Vec8 __attribute__((vector_size(64)));

// Lanes [lane0, lane0 + Vectors * lanes of Vec) of the tile, compiled once for every
// instruction set it is dispatched to. Each lane's sum is one chain of additions in row order;
// products are rounded before they are added, as in the defining order (the library is built
// without contraction into fused multiply-adds).
template <typename Vec, int Vectors, bool Extremes>
inline __attribute__((always_inline)) void sumTileLanes(const SumTile& tile, long lane0,
                                                        double* sum, double* least, double* most) {
    constexpr int kWidth = sizeof(Vec) / sizeof(double);
    Vec s[Vectors], lo[Vectors], hi[Vectors];
    std::memcpy(s, sum + lane0, sizeof s);
    if (Extremes) {
        std::memcpy(lo, least + lane0, sizeof lo);
        std::memcpy(hi, most + lane0, sizeof hi);
    }
    for (size_t j = tile.firstRow; j < tile.endRow; ++j) {
        const double w = tile.weight[j], a = tile.value[j];
        const long t = tile.firstSum + lane0 - tile.index[j];
        const double* probability = tile.probability + t;
        const double* offset = tile.offset + t;
        // Unrolled, so that the sums and extremes stay in registers.
#pragma GCC unroll 8
        for (int g = 0; g < Vectors; ++g) {
            Vec pb;
            std::memcpy(&pb, probability + kWidth * g, sizeof pb);
            s[g] += w * pb;
            if (Extremes) {
                Vec b;
                std::memcpy(&b, offset + kWidth * g, sizeof b);
                // A NaN offset (no row there) compares false and leaves the extremes.
                const Vec x = b + a;
                lo[g] = x < lo[g] ? x : lo[g];
                hi[g] = x > hi[g] ? x : hi[g];
            }
        }
    }
    std::memcpy(sum + lane0, s, sizeof s);
    if (Extremes) {
        std::memcpy(least + lane0, lo, sizeof lo);
        std::memcpy(most + lane0, hi, sizeof hi);
    }
}

// The tile in passes of Vectors registers (a third as many with the extremes, which take two
// more sets).
template <typename Vec, int Vectors>
inline __attribute__((always_inline)) void sumTileRows(const SumTile& tile, double* sum,
                                                       double* least, double* most) {
    constexpr long kWidth = sizeof(Vec) / sizeof(double);
    constexpr int kChecked = Vectors / 2;
    if (least == nullptr) {
        for (long lane0 = 0; lane0 < kSumLanes; lane0 += Vectors * kWidth)
            sumTileLanes<Vec, Vectors, false>(tile, lane0, sum, least, most);
    } else {
        for (long lane0 = 0; lane0 < kSumLanes; lane0 += kChecked * kWidth)
            sumTileLanes<Vec, kChecked, true>(tile, lane0, sum, least, most);
    }
}

// The bin lanes, all in registers: one chain of additions per lane, in row order and within a
// row in the order of the lane's index sums.
template <typename Vec>
inline __attribute__((always_inline)) void binTileRows(const BinTile& tile, double* sum) {
    constexpr int kWidth = sizeof(Vec) / sizeof(double);
    constexpr int kVectors = kBinLanes / kWidth;
    typedef long Bits __attribute__((vector_size(sizeof(Vec))));
    Vec s[kVectors];
    std::memcpy(s, sum, sizeof s);
    for (size_t j = tile.firstRow; j < tile.endRow; ++j) {
        const double w = tile.weight[j];
        const double* row = tile.lanes + (-tile.index[j] - tile.firstStep) * kBinLanes;
        for (long r = 0; r < tile.fullSteps; ++r, row += kBinLanes) {
#pragma GCC unroll 8
            for (int g = 0; g < kVectors; ++g) {
                Vec pb;
                std::memcpy(&pb, row + kWidth * g, sizeof pb);
                s[g] += w * pb;
            }
        }
        const double* mask = tile.masks;
        for (long r = tile.fullSteps; r < tile.steps; ++r, row += kBinLanes, mask += kBinLanes) {
#pragma GCC unroll 8
            for (int g = 0; g < kVectors; ++g) {
                Bits pb, m;
                std::memcpy(&pb, row + kWidth * g, sizeof pb);
                std::memcpy(&m, mask + kWidth * g, sizeof m);
                // A lane past its last sum adds +0, which leaves its sum's bits unchanged.
                s[g] += w * (Vec)(pb & m);
            }
        }
    }
    std::memcpy(sum, s, sizeof s);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZVX_SUM_TILE_X86 1
__attribute__((target("avx"))) void binTileAvx(const BinTile& tile, double* sum) {
    binTileRows<Vec4>(tile, sum);
}

__attribute__((target("avx512f"))) void binTileAvx512(const BinTile& tile, double* sum) {
    binTileRows<Vec8>(tile, sum);
}

__attribute__((target("avx"))) void sumTileAvx(const SumTile& tile, double* sum, double* least,
                                               double* most) {
    sumTileRows<Vec4, 8>(tile, sum, least, most);
}

__attribute__((target("avx512f"))) void sumTileAvx512(const SumTile& tile, double* sum,
                                                      double* least, double* most) {
    sumTileRows<Vec8, 8>(tile, sum, least, most);
}
#endif

}  // namespace

bool addSumTileAs(SumTileForm form, const SumTile& tile, double* sum, double* least, double* most) {
    switch (form) {
        case SumTileForm::Portable:
            sumTileRows<Vec4, 4>(tile, sum, least, most);
            return true;
#ifdef ZVX_SUM_TILE_X86
        case SumTileForm::Avx:
            __builtin_cpu_init();
            if (!__builtin_cpu_supports("avx")) return false;
            sumTileAvx(tile, sum, least, most);
            return true;
        case SumTileForm::Avx512:
            __builtin_cpu_init();
            if (!__builtin_cpu_supports("avx512f")) return false;
            sumTileAvx512(tile, sum, least, most);
            return true;
#endif
        default:
            return false;
    }
}

void addBinTile(const BinTile& tile, double* sum) {
#ifdef ZVX_SUM_TILE_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return binTileAvx512(tile, sum);
    if (__builtin_cpu_supports("avx")) return binTileAvx(tile, sum);
#endif
    binTileRows<Vec4>(tile, sum);
}

void addSumTile(const SumTile& tile, double* sum, double* least, double* most) {
    for (SumTileForm form : {SumTileForm::Avx512, SumTileForm::Avx}) {
        if (addSumTileAs(form, tile, sum, least, most)) return;
    }
    addSumTileAs(SumTileForm::Portable, tile, sum, least, most);
}

}  // namespace zvx
