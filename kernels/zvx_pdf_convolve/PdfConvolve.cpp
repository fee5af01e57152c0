#include "zvx_pdf_convolve/PdfConvolve.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "common/Gateway.h"

namespace zvx {
namespace {

// Rows of one column with positive probability, with their extremes and probability sum.
// A column with no such row keeps the extremes of the previous pair.
struct Support {
    size_t count = 0;
    double sum = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
};

void scanColumn(const double* values, const double* probabilities, size_t rows, std::uint32_t* list,
                Support& support) {
    support.count = 0;
    support.sum = 0.0;
    for (size_t r = 0; r < rows; ++r) {
        if (!(probabilities[r] > 0.0)) continue;
        double v = values[r];
        if (support.count == 0) {
            support.minimum = v;
            support.maximum = v;
        } else {
            if (v > support.maximum) support.maximum = v;
            if (v < support.minimum) support.minimum = v;
        }
        list[support.count++] = static_cast<std::uint32_t>(r);
        support.sum += probabilities[r];
    }
}

// Bin of a position in bin widths (+0.5 already added). Out-of-range positions go to the
// column's own edge bins, never into a neighbouring column; NaN is dropped (-1).
inline long binOf(double position, size_t bins) {
    if (position >= 0.0 && position < static_cast<double>(bins)) return static_cast<long>(position);
    if (position < 0.0) return 0;
    if (position >= static_cast<double>(bins)) return static_cast<long>(bins) - 1;
    return -1;
}

// One pair's taking-part rows laid out contiguously: the offsets b - lo and probabilities of
// side 2, and per row of side 1 its weight pa / (S2 * S1) and value.
struct Packed {
    std::vector<double> offset2, probability2;
    std::vector<double> weight1, value1;
};

void pack(const Support& s1, const Support& s2, const std::uint32_t* list1,
          const std::uint32_t* list2, const double* a, const double* pa, const double* b,
          const double* pb, double lo, Packed& out) {
    const double norm = s2.sum * s1.sum;
    out.offset2.resize(s2.count);
    out.probability2.resize(s2.count);
    for (size_t ll = 0; ll < s2.count; ++ll) {
        out.offset2[ll] = b[list2[ll]] - lo;
        out.probability2[ll] = pb[list2[ll]];
    }
    out.weight1.resize(s1.count);
    out.value1.resize(s1.count);
    for (size_t jj = 0; jj < s1.count; ++jj) {
        out.weight1[jj] = pa[list1[jj]] / norm;
        out.value1[jj] = a[list1[jj]];
    }
}

// The defining order: rows of side 1 outer, rows of side 2 inner, each product added to its
// bin as it comes.
void accumulatePlain(const Packed& p, double width, size_t bins, double* column) {
    const size_t n2 = p.offset2.size();
    for (size_t jj = 0; jj < p.value1.size(); ++jj) {
        const double weight = p.weight1[jj];
        const double aj = p.value1[jj];
        for (size_t ll = 0; ll < n2; ++ll) {
            long k = binOf((p.offset2[ll] + aj) / width + 0.5, bins);
            if (k >= 0) column[k] += weight * p.probability2[ll];
        }
    }
}

// The fast road needs side 2's offsets ascending (so that, for every row of side 1, the bin
// rises with the row of side 2 and each bin takes a contiguous run of rows) and every value,
// weight and probability finite (so no position is NaN, each product is a non-negative number
// and adding +0 changes nothing).
bool runsApply(const Packed& p, double width) {
    if (!std::isfinite(width)) return false;
    for (size_t ll = 0; ll < p.offset2.size(); ++ll) {
        if (!std::isfinite(p.offset2[ll]) || !std::isfinite(p.probability2[ll])) return false;
        if (ll > 0 && p.offset2[ll] < p.offset2[ll - 1]) return false;
    }
    for (size_t jj = 0; jj < p.value1.size(); ++jj) {
        if (!std::isfinite(p.weight1[jj]) || !std::isfinite(p.value1[jj])) return false;
    }
    return true;
}

// First row of side 2 in [from, to) whose bin is at least k (to when there is none).
size_t firstRowAtBin(const double* offsets, size_t from, size_t to, double aj, double width,
                     size_t bins, long k) {
    size_t lo = from, hi = to;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (binOf((offsets[mid] + aj) / width + 0.5, bins) < k) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The same, searched outwards from a guess: neighbouring bins take runs of nearly equal
// length, so the previous run's length usually lands on the boundary in two probes.
size_t nextRunEnd(const double* offsets, size_t start, size_t n2, size_t guess, double aj,
                  double width, size_t bins, long k) {
    const auto below = [&](size_t row) {
        return binOf((offsets[row] + aj) / width + 0.5, bins) < k;
    };
    size_t probe = std::min(n2, start + guess);
    if (probe < n2 && below(probe)) {
        // Boundary above the probe: gallop up.
        size_t step = std::max<size_t>(guess, 1);
        size_t lo = probe + 1;
        for (;;) {
            const size_t next = std::min(n2, probe + step);
            if (next == n2 || !below(next))
                return firstRowAtBin(offsets, lo, next, aj, width, bins, k);
            lo = next + 1;
            probe = next;
            step *= 2;
        }
    }
    // Boundary at or below the probe: gallop down.
    size_t hi = probe;
    size_t step = 1;
    for (;;) {
        if (hi <= start) return start;
        const size_t next = hi - std::min(step, hi - start);
        if (below(next)) return firstRowAtBin(offsets, next + 1, hi, aj, width, bins, k);
        if (next == start) return start;
        hi = next;
        step *= 2;
    }
}

// Bins are shared out among threads in blocks; each block sees the rows of side 1 in order and
// adds each of its bins' runs in row order, so every bin receives exactly the additions of the
// defining order, in that order. Lanes walk kLanes neighbouring bins in lock step to keep
// several independent sums in flight; a lane whose run has ended adds +0, which leaves a
// non-negative sum's bits unchanged.
constexpr long kLanes = 8;
constexpr long kBlockBins = 64;

// Adds the runs of the bins [k0, k1) for every row of side 1, in row order.
void accumulateBlock(const Packed& p, double width, size_t bins, long k0, long k1, double* column) {
    const size_t n2 = p.offset2.size();
    const size_t n1 = p.value1.size();
    const double* offsets = p.offset2.data();
    const double* prob = p.probability2.data();
    for (size_t jj = 0; jj < n1; ++jj) {
        const double aj = p.value1[jj];
        const double weight = p.weight1[jj];
        size_t start = firstRowAtBin(offsets, 0, n2, aj, width, bins, k0);
        size_t guess = 1;
        for (long k = k0; k < k1 && start < n2; k += kLanes) {
            // Lanes past the block's last bin keep an empty run.
            size_t begin[kLanes] = {}, length[kLanes] = {};
            size_t longest = 0, shortest = SIZE_MAX;
            const long lanes = std::min<long>(kLanes, k1 - k);
            for (long lane = 0; lane < lanes; ++lane) {
                const size_t end =
                    nextRunEnd(offsets, start, n2, guess, aj, width, bins, k + lane + 1);
                guess = std::max<size_t>(end - start, 1);
                begin[lane] = start;
                length[lane] = end - start;
                longest = std::max(longest, length[lane]);
                start = end;
            }
            if (longest == 0) continue;
            for (long lane = 0; lane < kLanes; ++lane) shortest = std::min(shortest, length[lane]);
            double sum[kLanes];
            for (long lane = 0; lane < kLanes; ++lane)
                sum[lane] = lane < lanes ? column[k + lane] : 0.0;
            // Every lane has a term up to the shortest run: no tests in the hot loop.
            for (size_t r = 0; r < shortest; ++r) {
                for (long lane = 0; lane < kLanes; ++lane)
                    sum[lane] += weight * prob[begin[lane] + r];
            }
            for (size_t r = shortest; r < longest; ++r) {
                for (long lane = 0; lane < kLanes; ++lane) {
                    const double term = r < length[lane] ? weight * prob[begin[lane] + r] : 0.0;
                    sum[lane] += term;
                }
            }
            for (long lane = 0; lane < lanes; ++lane) column[k + lane] = sum[lane];
        }
    }
}

// Threads take blocks of bins from a shared counter; they are joined before the call returns,
// so nothing outlives the kernel library.
void accumulateRuns(const Packed& p, double width, size_t bins, double* column) {
    const long blockCount = (static_cast<long>(bins) + kBlockBins - 1) / kBlockBins;
    std::atomic<long> next{0};
    const auto work = [&] {
        for (long block = next++; block < blockCount; block = next++) {
            const long k0 = block * kBlockBins;
            accumulateBlock(p, width, bins, k0,
                            std::min<long>(k0 + kBlockBins, static_cast<long>(bins)), column);
        }
    };
    const long threads =
        std::min<long>(blockCount, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (long t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
}

// Pairs below this count go the plain road: threads and searches would cost more than they
// save.
constexpr double kRunsThreshold = 1 << 20;

}  // namespace

void convolvePdfs(const PdfColumns& first, const PdfColumns& second, size_t pairs, size_t bins,
                  const RowLists& lists, double* grid, double* pdf) {
    Support s1;
    Support s2;
    Packed packed;
    for (size_t i = 0; i < pairs; ++i) {
        const double* a = first.values + i * first.rows;
        const double* pa = first.probabilities + i * first.rows;
        const double* b = second.values + i * second.rows;
        const double* pb = second.probabilities + i * second.rows;
        scanColumn(a, pa, first.rows, lists.first, s1);
        scanColumn(b, pb, second.rows, lists.second, s2);

        double lo = s1.minimum + s2.minimum;
        double width = (s1.maximum + s2.maximum - lo) / static_cast<double>(bins - 1);
        double* column = pdf + i * bins;
        if (width > 1e-20) {
            // Dividing by S1 * S2 makes the column sum to 1 whatever the input sums are.
            pack(s1, s2, lists.first, lists.second, a, pa, b, pb, lo, packed);
            const double work = static_cast<double>(s1.count) * static_cast<double>(s2.count);
            if (work >= kRunsThreshold && runsApply(packed, width)) {
                accumulateRuns(packed, width, bins, column);
            } else {
                accumulatePlain(packed, width, bins, column);
            }
        } else {
            column[0] = 1.0;  // both PDFs are (at) one point
        }
        double* gridColumn = grid + i * bins;
        for (size_t k = 0; k < bins; ++k) gridColumn[k] = lo + static_cast<double>(k) * width;
    }
}

}  // namespace zvx
