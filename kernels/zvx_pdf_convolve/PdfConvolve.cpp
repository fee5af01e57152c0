#include "zvx_pdf_convolve/PdfConvolve.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "common/Gateway.h"
#include "zvx_pdf_convolve/IndexSumTile.h"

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

// The bin of the pair of a value of side 1 and an offset b - lo of side 2, as the defining
// order computes it; every road finds its bins through this.
inline long pairBin(double offset, double value, double width, size_t bins) {
    return binOf((offset + value) / width + 0.5, bins);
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
            long k = pairBin(p.offset2[ll], aj, width, bins);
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
        if (pairBin(offsets[mid], aj, width, bins) < k) {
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
    const auto below = [&](size_t row) { return pairBin(offsets[row], aj, width, bins) < k; };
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

// Adds weight * prob[begin[lane] + r] to column[lane] for r < length[lane], in row order, for
// the first `lanes` lanes; the lanes from `lanes` on hold empty runs.
void addLaneRuns(const double* prob, double weight, const size_t* begin, const size_t* length,
                 long lanes, double* column) {
    size_t longest = 0, shortest = SIZE_MAX;
    for (long lane = 0; lane < kLanes; ++lane) {
        longest = std::max(longest, length[lane]);
        shortest = std::min(shortest, length[lane]);
    }
    if (longest == 0) return;
    const double* run[kLanes];
    double sum[kLanes];
    for (long lane = 0; lane < kLanes; ++lane) {
        run[lane] = prob + begin[lane];
        sum[lane] = lane < lanes ? column[lane] : 0.0;
    }
    // Every lane has a term up to the shortest run: no tests in the hot loop, and the lanes
    // unrolled so that the sums stay in registers.
    for (size_t r = 0; r < shortest; ++r) {
#pragma GCC unroll 8
        for (long lane = 0; lane < kLanes; ++lane) sum[lane] += weight * run[lane][r];
    }
    for (size_t r = shortest; r < longest; ++r) {
#pragma GCC unroll 8
        for (long lane = 0; lane < kLanes; ++lane) {
            const double term = r < length[lane] ? weight * run[lane][r] : 0.0;
            sum[lane] += term;
        }
    }
    for (long lane = 0; lane < lanes; ++lane) column[lane] = sum[lane];
}

// Adds the runs of the bins [k0, k1) for every row of side 1, in row order.
void accumulateBlock(const Packed& p, double width, size_t bins, long k0, long k1, double* column) {
    const size_t n2 = p.offset2.size();
    const size_t n1 = p.value1.size();
    const double* offsets = p.offset2.data();
    for (size_t jj = 0; jj < n1; ++jj) {
        const double aj = p.value1[jj];
        size_t start = firstRowAtBin(offsets, 0, n2, aj, width, bins, k0);
        size_t guess = 1;
        for (long k = k0; k < k1 && start < n2; k += kLanes) {
            // Lanes past the block's last bin keep an empty run.
            size_t begin[kLanes] = {}, length[kLanes] = {};
            const long lanes = std::min<long>(kLanes, k1 - k);
            for (long lane = 0; lane < lanes; ++lane) {
                const size_t end =
                    nextRunEnd(offsets, start, n2, guess, aj, width, bins, k + lane + 1);
                guess = std::max<size_t>(end - start, 1);
                begin[lane] = start;
                length[lane] = end - start;
                start = end;
            }
            addLaneRuns(p.probability2.data(), p.weight1[jj], begin, length, lanes, column + k);
        }
    }
}

// Runs work(0) .. work(tasks - 1) on the calling thread and helpers that take the next task from
// a shared counter; the helpers are joined before it returns, so nothing outlives the kernel
// library.
template <typename Work>
void shareOut(long tasks, const Work& work) {
    std::atomic<long> next{0};
    const auto run = [&] {
        for (long task = next++; task < tasks; task = next++) work(task);
    };
    const long threads = std::min<long>(tasks, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (long t = 1; t < threads; ++t) pool.emplace_back(run);
    run();
    for (std::thread& thread : pool) thread.join();
}

void accumulateRuns(const Packed& p, double width, size_t bins, double* column) {
    const long blockCount = (static_cast<long>(bins) + kBlockBins - 1) / kBlockBins;
    shareOut(blockCount, [&](long block) {
        const long k0 = block * kBlockBins;
        accumulateBlock(p, width, bins, k0,
                        std::min<long>(k0 + kBlockBins, static_cast<long>(bins)), column);
    });
}

// Both sides on one uniform lattice (PDFs from the same binning, or from binnings whose steps
// are multiples of one step): row j of side 1 at lattice index p[j], row l of side 2 at q[l],
// both counted from the side's first row. The bin of a pair is then a function of p + q alone,
// so the run of side 2's rows that a row of side 1 adds to a bin is looked up, not searched.
struct Lattice {
    std::vector<long> p, q;
    std::vector<long> binOfSum;    // s = 0 .. P + Q
    std::vector<long> sumStart;    // k = firstBin .. lastBin + 1: first index sum in bin k
    std::vector<size_t> firstRow;  // t = 0 .. Q + 1: first row of side 2 with q >= t
    long firstBin = 0;
    double step = 0.0;

    long last2() const { return q.back(); }
    long sumBin(long sum) const { return binOfSum[static_cast<size_t>(sum)]; }
    // The first row of side 2 that row j of side 1 adds to bin k or above; bin k takes the rows
    // from there to the first row for bin k + 1.
    size_t firstRowAt(size_t j, long k) const {
        const long t = sumStart[static_cast<size_t>(k - firstBin)] - p[j];
        return firstRow[static_cast<size_t>(std::clamp(t, 0L, last2() + 1))];
    }
};

// Index of every value as the nearest lattice point from the first; false unless they strictly
// ascend and stay below `limit`. Nearness only proposes the lattice: whether it holds is decided
// as the pairs are added, exactly.
bool latticeIndices(const std::vector<double>& values, double step, long limit,
                    std::vector<long>& index) {
    index.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const double t = (values[i] - values[0]) / step;
        if (!(t < static_cast<double>(limit))) return false;
        index[i] = std::lround(t);
        if (i > 0 && index[i] <= index[i - 1]) return false;
    }
    return true;
}

// Smallest gap between neighbouring values of one side: 0 unless they strictly ascend, infinite
// for a single value.
double smallestGap(const std::vector<double>& values) {
    double gap = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < values.size(); ++i) {
        const double d = values[i] - values[i - 1];
        if (!(d > 0.0)) return 0.0;
        gap = std::min(gap, d);
    }
    return gap;
}

// The step of a lattice that holds both sides' smallest gaps as small multiples (a grid of
// step 3h beside one of 2h lies on the lattice of step h); the smaller gap when they have
// none. Only a proposal: a step from a near multiple that is not exact fails the exact check.
double latticeStep(double gap1, double gap2) {
    const double small = std::min(gap1, gap2), large = std::max(gap1, gap2);
    if (!std::isfinite(large)) return small;
    for (int m = 1; m <= 8; ++m) {
        const double multiple = large * m / small;
        if (std::fabs(multiple - std::round(multiple)) <= 1e-9 * multiple) return small / m;
    }
    return small;
}

// firstRow[t], t = 0 .. last index + 1: the first row whose index is at least t.
void firstRows(const std::vector<long>& index, std::vector<size_t>& firstRow) {
    firstRow.resize(static_cast<size_t>(index.back() + 2));
    size_t row = 0;
    for (long t = 0; t <= index.back() + 1; ++t) {
        while (row < index.size() && index[row] < t) ++row;
        firstRow[static_cast<size_t>(t)] = row;
    }
}

// Proposes a lattice for a pair that runsApply accepted (finite, side 2 ascending): the step
// from both sides' smallest gaps, and the bin of an index sum read off one pair with that sum.
bool proposeLattice(const Packed& pk, double width, size_t bins, Lattice& lattice,
                    std::vector<size_t>& firstRow1) {
    const size_t n1 = pk.value1.size(), n2 = pk.offset2.size();
    const double step = latticeStep(smallestGap(pk.value1), smallestGap(pk.offset2));
    if (!(step > 0.0) || !std::isfinite(step)) return false;
    lattice.step = step;
    // Tables of a few entries per row; a sparser lattice goes the searching road.
    const long limit = 2 * static_cast<long>(n1 + n2) + 64;
    if (!latticeIndices(pk.value1, step, limit, lattice.p) ||
        !latticeIndices(pk.offset2, step, limit, lattice.q)) {
        return false;
    }
    const std::vector<long>&p = lattice.p, &q = lattice.q;
    const long last1 = p.back(), last2 = q.back();
    firstRows(p, firstRow1);
    firstRows(q, lattice.firstRow);
    // A pair with index sum s: a row of side 1 from the first that reaches s with some index of
    // side 2, tried upwards until side 2 has a row at the rest. Zero-probability gaps leave a
    // few indices without a row, so a few tries find one; a sum with none takes the bin below.
    std::vector<long>& g = lattice.binOfSum;
    g.assign(static_cast<size_t>(last1 + last2 + 1), -1);
    constexpr int kTries = 64;
    for (long s = 0; s <= last1 + last2; ++s) {
        size_t j = firstRow1[static_cast<size_t>(std::max(0L, s - last2))];
        for (int tries = 0; j < n1 && p[j] <= s && tries < kTries; ++j, ++tries) {
            const size_t l = lattice.firstRow[static_cast<size_t>(s - p[j])];
            if (l < n2 && q[l] == s - p[j]) {
                g[static_cast<size_t>(s)] = pairBin(pk.offset2[l], pk.value1[j], width, bins);
                break;
            }
        }
    }
    if (g[0] < 0) return false;  // a NaN position; not with finite inputs
    for (size_t s = 1; s < g.size(); ++s) {
        if (g[s] < 0) g[s] = g[s - 1];
        // Bins rise with the sum wherever the computation is monotonic; where they do not, the
        // pairs of one sum fall in different bins and no lattice holds.
        if (g[s] < g[s - 1]) return false;
    }
    lattice.firstBin = g.front();
    const long lastBin = g.back();
    std::vector<long>& start = lattice.sumStart;
    start.assign(static_cast<size_t>(lastBin - lattice.firstBin + 2), 0);
    for (size_t s = 1; s < g.size(); ++s) {
        for (long k = g[s - 1] + 1; k <= g[s]; ++k)
            start[static_cast<size_t>(k - lattice.firstBin)] = static_cast<long>(s);
    }
    start.back() = static_cast<long>(g.size());
    return true;
}

// Doubles in their order as integers (NaNs outside the range of -inf .. +inf).
std::uint64_t orderKey(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

double fromOrderKey(std::uint64_t key) {
    const std::uint64_t bits = key >> 63 ? key & ~(std::uint64_t{1} << 63) : ~key;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// least[k - firstBin], k = firstBin + 1 .. lastBin + 1: the least sum offset + value whose bin
// is k or above, found by halving the doubles between -inf and +inf (the bin never falls as
// the sum rises); +inf where no sum reaches k.
void binThresholds(const Lattice& lattice, double width, size_t bins, std::vector<double>& least) {
    const long lastBin = lattice.firstBin + static_cast<long>(lattice.sumStart.size()) - 2;
    least.assign(lattice.sumStart.size(), std::numeric_limits<double>::infinity());
    const double inf = std::numeric_limits<double>::infinity();
    // With a bin per index sum, worth sharing out.
    constexpr long kChunk = 4096;
    shareOut((lastBin - lattice.firstBin + kChunk) / kChunk, [&](long chunk) {
        const long k0 = lattice.firstBin + 1 + chunk * kChunk;
        for (long k = k0; k <= std::min(lastBin + 1, k0 + kChunk - 1); ++k) {
            if (pairBin(inf, 0.0, width, bins) < k) continue;  // past the last bin
            std::uint64_t lo = orderKey(-inf), hi = orderKey(inf);
            // The boundary lies near (k - 1/2) width: start from a narrow bracket around it when
            // its ends fall either side, which leaves a few halvings instead of some 64.
            const double near = (static_cast<double>(k) - 0.5) * width;
            const double reach = 1e-9 * (std::fabs(near) + width);
            if (pairBin(near - reach, 0.0, width, bins) < k &&
                pairBin(near + reach, 0.0, width, bins) >= k) {
                lo = orderKey(near - reach) + 1;
                hi = orderKey(near + reach);
            }
            while (lo < hi) {  // the bin at hi is k or above throughout
                const std::uint64_t mid = lo + (hi - lo) / 2;
                if (pairBin(fromOrderKey(mid), 0.0, width, bins) >= k) {
                    hi = mid;
                } else {
                    lo = mid + 1;
                }
            }
            least[static_cast<size_t>(k - lattice.firstBin)] = fromOrderKey(hi);
        }
    });
}

// The exact check, made as the pairs are added: every pair's bin, as the defining order
// computes it, is the lattice's bin of its index sum. The bin is a function of the sum
// offset + value that never falls as the sum rises, so bin k holds exactly the sums from
// least[k] up to least[k + 1]. Lanes of bins check, per row of side 1, the first and last row of
// each run (the sum rises with the row of side 2); lanes of index sums check the extremes of
// their pairs' sums.
struct BinBounds {
    const Lattice& lattice;
    const std::vector<double>& least;
    // Below every sum of the first bin lies -inf; least[0] is not used.
    double low(long k) const {
        const auto at = static_cast<size_t>(k - lattice.firstBin);
        return at > 0 ? least[at] : -std::numeric_limits<double>::infinity();
    }
    double high(long k) const { return least[static_cast<size_t>(k - lattice.firstBin) + 1]; }
};

// Whether every run of row j of side 1 keeps to its bin. Tried on a few rows before the pairs
// are added, so that a lattice that does not hold (a step proposed from near multiples) is
// mostly refused before the work, not in its middle.
bool rowHolds(const Packed& pk, const Lattice& lattice, const BinBounds& bounds, size_t j) {
    const double aj = pk.value1[j];
    const long kBegin = lattice.sumBin(lattice.p[j]);
    const long kEnd = lattice.sumBin(lattice.p[j] + lattice.last2()) + 1;
    size_t first = lattice.firstRowAt(j, kBegin);
    for (long k = kBegin; k < kEnd; ++k) {
        const size_t end = lattice.firstRowAt(j, k + 1);
        if (first < end && !(pk.offset2[first] + aj >= bounds.low(k) &&
                             pk.offset2[end - 1] + aj < bounds.high(k))) {
            return false;
        }
        first = end;
    }
    return true;
}

// The runs of the lanes' bins [k0, k1) for every row of side 1 that reaches them, in row order,
// from the lattice; false when a run leaves its bin. The rows of side 2 that neighbouring rows
// of side 1 add to these bins overlap, so they stay in the nearest cache from one row to the
// next.
bool accumulateLatticeLanes(const Packed& pk, const Lattice& lattice, const BinBounds& bounds,
                            long k0, long k1, double* column) {
    const long lanes = k1 - k0;
    double low[kLanes], high[kLanes];
    for (long lane = 0; lane < lanes; ++lane) {
        low[lane] = bounds.low(k0 + lane);
        high[lane] = bounds.high(k0 + lane);
    }
    const double* offsets = pk.offset2.data();
    for (size_t j = 0; j < pk.value1.size(); ++j) {
        if (lattice.sumBin(lattice.p[j]) >= k1) break;  // and so every later row
        if (lattice.sumBin(lattice.p[j] + lattice.last2()) < k0) continue;
        const double aj = pk.value1[j];
        size_t begin[kLanes] = {}, length[kLanes] = {};
        size_t first = lattice.firstRowAt(j, k0);
        for (long lane = 0; lane < lanes; ++lane) {
            const size_t end = lattice.firstRowAt(j, k0 + lane + 1);
            if (first < end &&
                !(offsets[first] + aj >= low[lane] && offsets[end - 1] + aj < high[lane])) {
                return false;
            }
            begin[lane] = first;
            length[lane] = end - first;
            first = end;
        }
        addLaneRuns(pk.probability2.data(), pk.weight1[j], begin, length, lanes, column + k0);
    }
    return true;
}

// Side 2 spread over its lattice for the tiles of index sums (see SumTile), with kSumLanes
// indices of margin on either side.
struct SpreadSide {
    std::vector<double> probability, offset;
    void fill(const Packed& pk, const Lattice& lattice) {
        const auto size = static_cast<size_t>(lattice.last2() + 1 + 2 * kSumLanes);
        probability.assign(size, 0.0);
        offset.assign(size, std::numeric_limits<double>::quiet_NaN());
        for (size_t l = 0; l < lattice.q.size(); ++l) {
            const auto t = static_cast<size_t>(lattice.q[l] + kSumLanes);
            probability[t] = pk.probability2[l];
            offset[t] = pk.offset2[l];
        }
    }
};

// Where the pair sums offset + value of index sum s can lie: from s * step + low - slack to
// s * step + high + slack. Exactly, offset + value = s * step + e + d with e = offset - t * step
// for the row of side 2 at index t and d = value - p * step for the row of side 1 at index p;
// low and high bound e + d as computed, and slack holds every rounding on the way (the sum
// itself, t * step, p * step, s * step and the subtractions and additions here, some fifteen
// half units of the last place of the largest magnitude, with room to spare). A sum whose
// bounds lie inside its bin needs no check pair by pair.
struct SumSpread {
    double step, low, high, slack;

    SumSpread(const Packed& pk, const Lattice& lattice) {
        const double inf = std::numeric_limits<double>::infinity();
        double e0 = inf, e1 = -inf, d0 = inf, d1 = -inf, largest = 0.0;
        for (size_t l = 0; l < pk.offset2.size(); ++l) {
            const double e = pk.offset2[l] - static_cast<double>(lattice.q[l]) * lattice.step;
            e0 = std::min(e0, e);
            e1 = std::max(e1, e);
            largest = std::max(largest, std::fabs(pk.offset2[l]));
        }
        for (size_t j = 0; j < pk.value1.size(); ++j) {
            const double d = pk.value1[j] - static_cast<double>(lattice.p[j]) * lattice.step;
            d0 = std::min(d0, d);
            d1 = std::max(d1, d);
            largest = std::max(largest, std::fabs(pk.value1[j]));
        }
        const double sums = static_cast<double>(lattice.p.back() + lattice.last2());
        step = lattice.step;
        low = e0 + d0;
        high = e1 + d1;
        slack = 64 * std::numeric_limits<double>::epsilon() * (largest + sums * lattice.step);
    }

    // Whether every pair sum of index sum s lies in bin k.
    bool inside(long s, long k, const BinBounds& bounds) const {
        const double centre = static_cast<double>(s) * step;
        return centre + low - slack >= bounds.low(k) && centre + high + slack < bounds.high(k);
    }
};

// Tiles of index sums per task, and rows of side 1 per block: a task takes its tiles through one
// block of rows after the other, so that the block's rows and the part of side 2 they meet stay
// in the core's own cache for all of them.
constexpr long kTilesPerTask = 8;
constexpr size_t kRowBlock = 4096;

// The index sums [s0, s1) (at most kTilesPerTask tiles), each alone in its bin: every row of
// side 1 whose index reaches one of them adds to each its dense product with side 2, in row
// order, so each bin receives the defining order's additions in that order; the products of
// rows of side 2 that are not there are +0 and leave the non-negative sums' bits unchanged.
// Sums whose spread may leave their bin are checked pair by pair; false when a pair sum leaves
// its bin.
bool accumulateSumTiles(const Packed& pk, const Lattice& lattice, const BinBounds& bounds,
                        const SumSpread& spread, const std::vector<size_t>& firstRow1,
                        const SpreadSide& side2, long s0, long s1, double* column) {
    const long last1 = lattice.p.back();
    const auto rowAt = [&](long t) {
        return firstRow1[static_cast<size_t>(std::clamp(t, 0L, last1 + 1))];
    };
    const long tiles = (s1 - s0 + kSumLanes - 1) / kSumLanes;
    double sum[kTilesPerTask][kSumLanes], least[kTilesPerTask][kSumLanes],
        most[kTilesPerTask][kSumLanes];
    bool checked[kTilesPerTask];
    size_t firstRow[kTilesPerTask] = {}, endRow[kTilesPerTask] = {};
    for (long i = 0; i < tiles; ++i) {
        const long t0 = s0 + i * kSumLanes;
        firstRow[i] = rowAt(t0 - lattice.last2());
        endRow[i] = rowAt(t0 + kSumLanes);
        checked[i] = false;
        for (long u = 0; u < kSumLanes; ++u) {
            const long sumIndex = t0 + u;
            sum[i][u] = sumIndex < s1 ? column[lattice.sumBin(sumIndex)] : 0.0;
            least[i][u] = std::numeric_limits<double>::infinity();
            most[i][u] = -std::numeric_limits<double>::infinity();
            if (sumIndex < s1 && !spread.inside(sumIndex, lattice.sumBin(sumIndex), bounds))
                checked[i] = true;
        }
    }
    for (size_t block = firstRow[0]; block < endRow[tiles - 1]; block += kRowBlock) {
        for (long i = 0; i < tiles; ++i) {
            const SumTile tile{pk.weight1.data(),
                               pk.value1.data(),
                               lattice.p.data(),
                               std::max(firstRow[i], block),
                               std::min(endRow[i], block + kRowBlock),
                               side2.probability.data() + kSumLanes,
                               side2.offset.data() + kSumLanes,
                               s0 + i * kSumLanes};
            if (tile.firstRow >= tile.endRow) continue;
            if (checked[i]) {
                addSumTile(tile, sum[i], least[i], most[i]);
            } else {
                addSumTile(tile, sum[i]);
            }
        }
    }
    for (long u = 0; u < s1 - s0; ++u) {
        const long k = lattice.sumBin(s0 + u);
        // No pair at all leaves the extremes at +inf and -inf, which pass.
        const double lowest = least[u / kSumLanes][u % kSumLanes];
        const double highest = most[u / kSumLanes][u % kSumLanes];
        if (!(lowest >= bounds.low(k) && highest < bounds.high(k))) return false;
    }
    for (long u = 0; u < s1 - s0; ++u)
        column[lattice.sumBin(s0 + u)] = sum[u / kSumLanes][u % kSumLanes];
    return true;
}

// Rows of side 1 per block of the bin lanes, and the most index sums a bin may hold for them:
// wider bins go as lanes of runs, whose bookkeeping their long runs repay.
constexpr size_t kLaneRowBlock = 512;
constexpr long kMostLaneSums = 4096;

// The bins [k0, k1) (at most kBinLanes), of several index sums each, side by side: for every
// row of side 1 in order, each bin adds its products in the order of its index sums, from
// side 2 laid out so that the lanes' terms of one step lie together. Where a bin's pair sums
// may leave it by the rounding bound, or a bin is too wide, the bins go as lanes of runs,
// checked run by run; false when a run leaves its bin.
bool accumulateBinLanes(const Packed& pk, const Lattice& lattice, const BinBounds& bounds,
                        const SumSpread& spread, const std::vector<size_t>& firstRow1,
                        const SpreadSide& side2, long k0, long k1, double* column) {
    const auto start = [&](long k) {
        return lattice.sumStart[static_cast<size_t>(k - lattice.firstBin)];
    };
    const long lanes = k1 - k0;
    long first[kBinLanes] = {}, count[kBinLanes] = {};
    long steps = 0, fullSteps = kMostLaneSums;
    bool inside = true;
    for (long lane = 0; lane < lanes; ++lane) {
        const long k = k0 + lane;
        first[lane] = start(k);
        count[lane] = start(k + 1) - first[lane];
        steps = std::max(steps, count[lane]);
        fullSteps = std::min(fullSteps, count[lane]);
        if (count[lane] > 0 && !(spread.inside(first[lane], k, bounds) &&
                                 spread.inside(first[lane] + count[lane] - 1, k, bounds))) {
            inside = false;
        }
    }
    if (!inside || steps > kMostLaneSums) {
        for (long k = k0; k < k1; k += kLanes) {
            if (!accumulateLatticeLanes(pk, lattice, bounds, k, std::min(k + kLanes, k1), column))
                return false;
        }
        return true;
    }
    // All bits set, as a double, for the lanes that have the step.
    double ones;
    std::memset(&ones, 0xff, sizeof ones);
    std::vector<double> masks(static_cast<size_t>((steps - fullSteps) * kBinLanes), 0.0);
    for (long r = fullSteps; r < steps; ++r) {
        for (long lane = 0; lane < lanes; ++lane) {
            if (r < count[lane])
                masks[static_cast<size_t>((r - fullSteps) * kBinLanes + lane)] = ones;
        }
    }
    double sum[kBinLanes] = {};
    for (long lane = 0; lane < lanes; ++lane) sum[lane] = column[k0 + lane];
    const long last1 = lattice.p.back(), last2 = lattice.last2();
    const auto rowAt = [&](long t) {
        return firstRow1[static_cast<size_t>(std::clamp(t, 0L, last1 + 1))];
    };
    const size_t j0 = rowAt(first[0] - last2), j1 = rowAt(start(k1));
    const double* probability = side2.probability.data() + kSumLanes;
    std::vector<double> laid;
    for (size_t block = j0, end = j0; block < j1; block = end) {
        // As many rows, and no wider a stretch of indices than twice as many (rows of zero
        // probability between them), so the layout stays small.
        end = std::min({j1, block + kLaneRowBlock,
                        rowAt(lattice.p[block] + 2 * static_cast<long>(kLaneRowBlock))});
        // Steps y = r - index met by the block's rows.
        const long firstStep = -lattice.p[end - 1], endStep = steps - lattice.p[block];
        laid.assign(static_cast<size_t>((endStep - firstStep) * kBinLanes), 0.0);
        for (long y = firstStep; y < endStep; ++y) {
            double* row = laid.data() + (y - firstStep) * kBinLanes;
            for (long lane = 0; lane < lanes; ++lane) {
                const long t = first[lane] + y;
                if (t >= 0 && t <= last2) row[lane] = probability[t];
            }
        }
        const BinTile tile{pk.weight1.data(), lattice.p.data(), block, end,
                           laid.data(),       firstStep,        steps, fullSteps,
                           masks.data()};
        addBinTile(tile, sum);
    }
    for (long lane = 0; lane < lanes; ++lane) column[k0 + lane] = sum[lane];
    return true;
}

// Bins whose index sums go the tiles of index sums: runs of at least this many neighbouring
// sums that each have a bin of their own. Shorter runs would leave most of a tile's lanes idle.
constexpr long kLeastSumRun = kSumLanes / 2;

// One task of the lattice road: the index sums [first, end) of bins of one sum each, or the
// bins [first, end) as lanes of runs.
struct LatticeTask {
    bool sums;
    long first, end;
};

// Where the bins hold one index sum each, the pairs go by index sum, each a dense product of
// side 1 and side 2 reversed, a few sums side by side; the other bins go as lanes of runs.
// Either way every bin receives the defining order's additions in that order.
std::vector<LatticeTask> latticeTasks(const Lattice& lattice) {
    const long firstBin = lattice.firstBin;
    const long endBin = firstBin + static_cast<long>(lattice.sumStart.size()) - 1;
    const auto start = [&](long k) { return lattice.sumStart[static_cast<size_t>(k - firstBin)]; };
    std::vector<LatticeTask> tasks;
    long lanesFrom = firstBin;  // first bin not yet given to a task
    const auto laneTasks = [&](long k1) {
        for (long k = lanesFrom; k < k1; k += kBinLanes)
            tasks.push_back({false, k, std::min(k + kBinLanes, k1)});
    };
    for (long k = firstBin; k < endBin;) {
        long k1 = k;
        while (k1 < endBin && start(k1 + 1) - start(k1) <= 1) ++k1;
        if (start(k1) - start(k) >= kLeastSumRun) {
            laneTasks(k);
            for (long s = start(k); s < start(k1); s += kTilesPerTask * kSumLanes)
                tasks.push_back({true, s, std::min(s + kTilesPerTask * kSumLanes, start(k1))});
            lanesFrom = k1;
        }
        k = std::max(k1, k + 1);
    }
    laneTasks(endBin);
    return tasks;
}

// Accumulates a pair by the lattice, checking it as it goes; false (with the column partly
// written) when the lattice does not hold.
bool accumulateLattice(const Packed& pk, double width, size_t bins, const Lattice& lattice,
                       const std::vector<size_t>& firstRow1, std::vector<double>& least,
                       SpreadSide& side2, double* column) {
    binThresholds(lattice, width, bins, least);
    const BinBounds bounds{lattice, least};
    constexpr size_t kSampleRows = 8;
    const size_t n1 = pk.value1.size();
    for (size_t r = 0; r < kSampleRows; ++r) {
        if (!rowHolds(pk, lattice, bounds, r * (n1 - 1) / (kSampleRows - 1))) return false;
    }
    const std::vector<LatticeTask> tasks = latticeTasks(lattice);
    side2.fill(pk, lattice);
    const SumSpread spread(pk, lattice);
    std::atomic<bool> holds{true};
    shareOut(static_cast<long>(tasks.size()), [&](long i) {
        if (!holds) return;
        const LatticeTask& task = tasks[static_cast<size_t>(i)];
        const bool ok = task.sums ? accumulateSumTiles(pk, lattice, bounds, spread, firstRow1,
                                                       side2, task.first, task.end, column)
                                  : accumulateBinLanes(pk, lattice, bounds, spread, firstRow1,
                                                       side2, task.first, task.end, column);
        if (!ok) holds = false;
    });
    return holds;
}

// Pairs below this count go the plain road: threads and searches would cost more than they
// save.
constexpr double kRunsThreshold = 1 << 20;

}  // namespace

size_t convolvePdfs(const PdfColumns& first, const PdfColumns& second, size_t pairs, size_t bins,
                    const RowLists& lists, double* grid, double* pdf, Road road) {
    Support s1;
    Support s2;
    Packed packed;
    Lattice lattice;
    std::vector<size_t> firstRow1;
    std::vector<double> least;
    SpreadSide side2;
    size_t latticePairs = 0;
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
                if (road != Road::Searched &&
                    proposeLattice(packed, width, bins, lattice, firstRow1) &&
                    accumulateLattice(packed, width, bins, lattice, firstRow1, least, side2,
                                      column)) {
                    ++latticePairs;
                } else {
                    // The column held zeros before the lattice was tried.
                    std::fill(column, column + bins, 0.0);
                    accumulateRuns(packed, width, bins, column);
                }
            } else {
                accumulatePlain(packed, width, bins, column);
            }
        } else {
            column[0] = 1.0;  // both PDFs are (at) one point
        }
        double* gridColumn = grid + i * bins;
        for (size_t k = 0; k < bins; ++k) gridColumn[k] = lo + static_cast<double>(k) * width;
    }
    return latticePairs;
}

}  // namespace zvx
