#include "InductSolver.h"

#include "MemoryBudget.h"
#include "SolveProgress.h"

#include "InductKernel.h"

#ifdef _OPENMP
#include <omp.h>
#endif
#include <cblas.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

namespace {

constexpr double kTwoPiMega = 6283185.30718;  // 2 pi 1e6: omega per MHz
// At DC the reactances are taken at 1 Hz: the currents then follow the resistances to a part in
// 1e12 and L = Im Z / omega is the low-frequency inductance rather than 0/0.
constexpr double kDcReactanceMHz = 1e-6;

InductBar rootBar(const InductBox& box, double lift) {
    InductBar bar;
    bar.cx = (box.x1 + box.x2) / 2;
    bar.cy = (box.y1 + box.y2) / 2 + lift;
    bar.width = std::fabs(box.x2 - box.x1);
    bar.height = std::fabs(box.y2 - box.y1);
    bar.conductivity = box.conductivity;
    return bar;
}

bool hasNext(const InductSolver& s, int k, int n) {
    if (k + 1 >= n) return false;
    if (s.loopMode) return true;
    for (const InductSlot& slot : s.slots)
        if (slot.firstFilament == k + 1) return false;
    return true;
}

int meshSize(const InductSolver& s) {
    const int n = static_cast<int>(s.filaments.size());
    return s.loopMode ? n - 1 : n;
}

int lastFilament(const InductSolver& s, int slot) {
    return slot + 1 < static_cast<int>(s.slots.size()) ? s.slots[slot + 1].firstFilament - 1
                                                       : static_cast<int>(s.filaments.size()) - 1;
}

// Current of each excited slot from the mesh solution.
std::vector<InductComplex> slotCurrents(const InductSolver& s,
                                        const std::vector<InductComplex>& x) {
    std::vector<InductComplex> c(static_cast<size_t>(s.excited));
    for (int k = 0; k < s.excited; ++k) {
        c[k] = x[lastFilament(s, k)];
        if (s.loopMode && k > 0) c[k] -= x[lastFilament(s, k - 1)];
    }
    return c;
}

void planeChild(InductBar& root, double left, double right, double cy, double thickness,
                double conductivity) {
    if (!(right - left > 0)) return;  // a breakpoint pair that coincides gives no bar
    InductBar child;
    child.cx = (left + right) / 2;
    child.cy = cy;
    child.width = right - left;
    child.height = thickness;
    child.conductivity = conductivity;
    root.children.push_back(child);
}

// The kernel with the two bars in the memo's order: the value is symmetric in them only up to
// rounding, and the resistive part of a strip's loop at a high frequency, a thousandth of it,
// would take that rounding a thousandfold into R.
double plainMutual(const InductFilament& a, const InductFilament& b, double lineLength) {
    double aw = a.width, ah = a.height, bw = b.width, bh = b.height;
    if (aw > bw || (aw == bw && ah > bh)) {
        std::swap(aw, bw);
        std::swap(ah, bh);
    }
    return inductMutual(std::fabs(a.cx - b.cx) - (aw + bw) / 2.0,
                        std::fabs(a.cy - b.cy) - (ah + bh) / 2.0, ah, aw, bw, bh, lineLength);
}

}  // namespace

double inductRelativeChange(double before, double now) {
    // A current that is and stays 0 has settled; one that has just become 0 has not.
    if (now != 0) return std::fabs((before - now) / now);
    return before == 0 ? 0 : 1;
}

InductStatus inductBuildSolver(const InductProblem& p, InductSolver& s) {
    s = InductSolver{};
    s.frequency = p.frequency > 0 ? p.frequency : 0;
    s.reactanceFrequency = p.frequency > 0 ? p.frequency : kDcReactanceMHz;
    s.lineLength = p.lineLength;
    s.substrate = p.substrate;
    s.topPlane = p.topPlane;
    s.backPlane = p.backPlane;
    s.loopMode = p.loopMode;
    s.settings = p.settings;
    s.planes = p.substrate.present || p.topPlane.present || p.backPlane.present;
    if (p.signalSlots.empty()) return {false, "Induct geometry has no signal conductor"};
    if (!p.loopMode && s.planes) return {false, "Planes need loop mode"};
    if (p.loopMode && p.returnSlots.empty() && !s.planes)
        return {false, "Loop mode needs a return conductor or a plane"};
    const double lift = (p.backPlane.present ? p.backPlane.thickness : 0) +
                        (p.substrate.present ? p.substrate.thickness : 0);
    auto addSlot = [&](const std::vector<InductBox>& boxes) {
        InductSlot slot;
        for (const InductBox& box : boxes) slot.bars.push_back(rootBar(box, lift));
        slot.conductorBars = static_cast<int>(slot.bars.size());
        s.slots.push_back(slot);
    };
    for (const auto& boxes : p.signalSlots) addSlot(boxes);
    for (const auto& boxes : p.returnSlots) addSlot(boxes);
    if (p.loopMode && p.returnSlots.empty()) addSlot({});
    for (const InductSlot& slot : s.slots)
        for (const InductBar& bar : slot.bars)
            if (!(bar.width > 0 && bar.height > 0 && bar.conductivity > 0))
                return {false, "Induct conductor with no area or no conductivity"};
    s.excited = static_cast<int>(s.slots.size()) - (p.loopMode ? 1 : 0);
    s.admittance = ComplexPacked(s.excited);
    return {};
}

namespace {

// The kernel memo of a worker thread: OpenMP keeps its threads, so the memo serves every
// frequency of the run as the caller's does.
InductKernelCache& workerCache() {
    static thread_local InductKernelCache cache;
    return cache;
}

// Systems from this many filaments are filled on every thread when one excitation is solved
// at a time: the kernel terms are most of a pass's work.
constexpr int kParallelFillFrom = 400;

size_t lowerIndex(int i, int j) {
    if (i < j) std::swap(i, j);
    return static_cast<size_t>(i) * (i + 1) / 2 + j;
}

// What the run could still take when this pass began. Reading it takes the memory control
// files of every level of the run's group, a tenth of a millisecond: once a pass, not once a
// question.
double passRoom(const InductSolver& s) {
    return s.roomBytes >= 0 ? s.roomBytes : orlaAvailableBytes();
}

struct FilamentHash {
    size_t operator()(const std::array<double, 4>& k) const {
        size_t h = 0;
        for (double v : k) h = h * 1000003u ^ std::hash<double>()(v);
        return h;
    }
};

// Where each filament of this pass stands in the kept pass that holds most of them (-1 where
// none does), and that pass: the kernel depends on the bars' places and sizes alone.
const InductKeptPass* keptPlaces(const InductSolver& s, std::vector<int>& before) {
    const size_t n = s.filaments.size();
    before.assign(n, -1);
    const InductKeptPass* best = nullptr;
    size_t bestFound = 0;
    std::vector<int> places(n);
    // The newest first: of passes that hold as many, the latest.
    for (auto pass = s.kept.rbegin(); pass != s.kept.rend(); ++pass) {
        std::unordered_map<std::array<double, 4>, int, FilamentHash> at;
        at.reserve(pass->filaments.size());
        for (size_t k = 0; k < pass->filaments.size(); ++k) {
            const InductFilament& f = pass->filaments[k];
            at.emplace(std::array<double, 4>{f.cx, f.cy, f.width, f.height}, static_cast<int>(k));
        }
        size_t found = 0;
        for (size_t k = 0; k < n; ++k) {
            const InductFilament& f = s.filaments[k];
            const auto it = at.find({f.cx, f.cy, f.width, f.height});
            places[k] = it == at.end() ? -1 : it->second;
            found += it != at.end();
        }
        if (found > bestFound) {
            bestFound = found;
            best = &*pass;
            before = places;
        }
    }
    return best;
}

// Passes kept: a real triangle each, a quarter of the complex system's full storage, as many as
// the memory leaves room for many times over and no more than a sweep's next frequency can use,
// within kKeptBytes for the run (shared by the excitations solved side by side). Under an
// address-space limit the room is the system's.
constexpr size_t kKeptPasses = 8;
constexpr double kKeptBytes = 32e6;

double keptRoom(const InductSolver& s) {
    const double sides = std::max(1, s.sideBySide);
    return std::min(kKeptBytes, passRoom(s) / 8.0) / sides;
}

double keptBytes(const std::vector<InductKeptPass>& passes) {
    double bytes = 0;
    for (const InductKeptPass& pass : passes) bytes += pass.mutual.size() * sizeof(double);
    return bytes;
}

bool keepFits(const InductSolver& s, double n) {
    if (orlaAddressRoomBytes() >= 0) return false;
    const double bytes = n * (n + 1) / 2 * sizeof(double);
    return bytes <= keptRoom(s);
}

// The pass just assembled joins the kept ones; the oldest leave beyond their number and room.
void keepPass(InductSolver& s, std::vector<double>&& mutual) {
    s.kept.push_back({s.filaments, std::move(mutual), s.lineLength});
    const double room = keptRoom(s);
    while (s.kept.size() > kKeptPasses || (s.kept.size() > 1 && keptBytes(s.kept) > room))
        s.kept.erase(s.kept.begin());
}

// Fills `z` (packed or dense, n filaments) with the filament impedances and transforms them in
// place into the mesh system of `m` rows.
template <class Store>
void assembleInto(InductSolver& s, Store& z, const std::vector<char>& next, int m) {
    const int n = static_cast<int>(s.filaments.size());
    const double omega = kTwoPiMega * s.reactanceFrequency;
    s.branchDiagonal.resize(static_cast<size_t>(n));
    static_assert(sizeof(InductFilament) == 5 * sizeof(double), "filaments are read as rows");
    std::vector<int> before;
    const InductKeptPass* source = keptPlaces(s, before);
    // The new filaments in order, gathered so that a kept row computes only their pairs.
    std::vector<int> fresh;
    std::vector<InductFilament> freshTable;
    for (int k = 0; k < n; ++k)
        if (before[k] < 0) {
            fresh.push_back(k);
            freshTable.push_back(s.filaments[k]);
        }
    std::vector<double> kept;
    if (keepFits(s, n)) kept.resize(static_cast<size_t>(n) * (n + 1) / 2);
    // The memos of threads that fill one system, or solve excitations side by side, share the
    // room of one: together they hold no more than one pass has pairs.
    int memoShare = std::max(1, s.sideBySide);
    // Kernel values of bar a with `count` bars from `table` into out.
    auto mutuals = [&](const InductFilament& a, const InductFilament* table, int count,
                       InductKernelCache* cache, double* out) {
        if (count == 0) return;
        if (cache != nullptr) cache->fitTo(n, memoShare);
        if (cache != nullptr)
            cache->mutualRow(a.cx, a.cy, a.width, a.height, &table[0].cx,
                             sizeof(InductFilament) / sizeof(double), count, s.lineLength, out);
        else
            for (int k = 0; k < count; ++k) out[k] = plainMutual(a, table[k], s.lineLength);
    };
    auto fillRow = [&](int j, InductKernelCache* cache) {
        const InductFilament& a = s.filaments[j];
        std::vector<double> mu(static_cast<size_t>(j) + 1);
        if (before[j] < 0) {
            mutuals(a, s.filaments.data(), j + 1, cache, mu.data());
        } else {
            for (int k = 0; k <= j; ++k)
                if (before[k] >= 0) mu[k] = source->mutual[lowerIndex(before[j], before[k])];
            const int count =
                static_cast<int>(std::upper_bound(fresh.begin(), fresh.end(), j) - fresh.begin());
            std::vector<double> got(static_cast<size_t>(count));
            mutuals(a, freshTable.data(), count, cache, got.data());
            for (int t = 0; t < count; ++t) mu[fresh[t]] = got[t];
        }
        if (!kept.empty()) std::copy(mu.begin(), mu.end(), kept.begin() + lowerIndex(j, 0));
        for (int k = 0; k <= j; ++k) z.at(j, k) = InductComplex(0, omega * mu[k]);
        z.at(j, j) += s.lineLength * 1e6 / (a.conductivity * a.width * a.height);
        s.branchDiagonal[j] = z.at(j, j);
    };
    bool parallel = false;
#ifdef _OPENMP
    // Each thread keeps its own memo; every memo gives the kernel's own value, so the matrix
    // does not depend on the threads. Inside the excitations' region this is a nested team of
    // threads of its own, which an address-space limit has not left room for.
    parallel = n >= kParallelFillFrom && !omp_in_parallel() && omp_get_max_threads() > 1 &&
               orlaAddressRoomBytes() < 0;
    if (parallel) {
        memoShare = omp_get_max_threads();
#pragma omp parallel for schedule(dynamic, 8)
        for (int j = n - 1; j >= 0; --j)
            fillRow(j, s.cache == nullptr          ? nullptr
                       : omp_get_thread_num() == 0 ? s.cache
                                                   : &workerCache());
    }
#endif
    if (!parallel)
        for (int j = 0; j < n; ++j) fillRow(j, s.cache);
    if (kept.empty())
        s.kept.clear();
    else
        keepPass(s, std::move(kept));
    // Mesh matrix T^T Z T: column k of T is e_k - e_(k+1) inside a chain, e_k at its end. Cell
    // (i, j) reads branch cells of rows i and i + 1 at columns j and j + 1 only, none of them
    // overwritten yet when the rows are taken in order, so the transform runs in place; the m
    // rows of the result are the leading cells of the n-row triangle.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j <= i; ++j) {
            InductComplex v = z.at(i, j);
            if (next[i]) v -= z.at(i + 1, j);
            if (next[j]) v -= z.at(i, j + 1);
            if (next[i] && next[j]) v += z.at(i + 1, j + 1);
            z.at(i, j) = v;
        }
}

}  // namespace

void inductAssemble(InductSolver& s, bool dense) {
    inductCollectLeaves(s.slots, s.leaves, s.filaments);
    const int n = static_cast<int>(s.filaments.size());
    const int m = meshSize(s);
    std::vector<char> next(static_cast<size_t>(std::max(m, 0)));
    for (int k = 0; k < m; ++k) next[k] = hasNext(s, k, n);
    ComplexPacked& z = s.mesh;
    if (dense) {
        z = ComplexPacked();
        s.dense = ComplexDense(n);
        assembleInto(s, s.dense, next, m);
        z.n = std::max(m, 0);
    } else {
        s.dense = ComplexDense();
        z = ComplexPacked(n);
        assembleInto(s, z, next, m);
        z.n = std::max(m, 0);
        z.cells.resize(static_cast<size_t>(z.n) * (z.n + 1) / 2);
    }
}


std::vector<InductComplex> inductBranchCurrents(const InductSolver& s,
                                                const std::vector<InductComplex>& x) {
    const int n = static_cast<int>(s.filaments.size());
    std::vector<InductComplex> b(static_cast<size_t>(n));
    if (s.loopMode) {
        for (int k = 0; k < n; ++k) {
            if (k == 0)
                b[k] = n > 1 ? x[0] : InductComplex(0);
            else if (k == n - 1)
                b[k] = -x[k - 1];
            else
                b[k] = x[k] - x[k - 1];
        }
        return b;
    }
    for (int k = 0; k < n; ++k) {
        bool first = false;
        for (const InductSlot& slot : s.slots) first = first || slot.firstFilament == k;
        b[k] = first ? x[k] : x[k] - x[k - 1];
    }
    return b;
}

double inductPlaneReturnReach(double gap, double lineLength) {
    return std::min(kInductPlaneReturnGaps * gap, kInductPlaneReachOfLength * lineLength);
}

double inductPlaneExtension(const InductSolver& s, const InductBar& bar) {
    const double w = bar.width, h = bar.height, y = bar.cy;
    const double tb = s.backPlane.present ? s.backPlane.thickness : 0;
    const double ts = s.substrate.present ? s.substrate.thickness : 0;
    struct Gap {
        const InductPlane& plane;
        double g;
    };
    const Gap gaps[3] = {{s.topPlane, s.topPlane.lowerFace - y - h / 2},
                         {s.substrate, y - h / 2 - tb - ts},
                         {s.backPlane, y - h / 2 - tb}};
    double best = -1;
    const double m0 = inductMutual(-w, -h, h, w, w, h, s.lineLength);
    for (const Gap& gap : gaps) {
        if (!gap.plane.present) continue;
        double e = 0;
        if (gap.g > 0) {
            // Ratio of the loop reactance over the gap to the plane's resistance under the bar.
            const double mg = inductMutual(-w, gap.g, h, w, w, h, s.lineLength);
            const double ratio = (m0 - mg) * kTwoPiMega * s.reactanceFrequency /
                                 (s.lineLength * 1e6 / (gap.plane.conductivity * w * h));
            const double lr = std::log(ratio);
            e = std::isfinite(lr) ? (std::sqrt(9 * lr * lr / 64 + 10) - 3 * lr / 8) * 5 * gap.g : 0;
        }
        if (gap.g > 0) e = std::max(e, inductPlaneReturnReach(gap.g, s.lineLength));
        best = best < 0 ? e : std::min(best, e);
    }
    // Widened to the next step of the skin depths' ladder: the planes of nearby frequencies then
    // end alike and their filaments share kernel values.
    if (best > 0)
        best = std::exp2(std::ceil(std::log2(best) * kSkinLadderSteps) / kSkinLadderSteps);
    return best;
}

void inductBuildPlanes(InductSolver& s) {
    if (!s.planes) return;
    double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin;
    for (size_t k = 0; k + 1 < s.slots.size(); ++k)
        for (int b = 0; b < s.slots[k].conductorBars; ++b) {
            const InductBar& bar = s.slots[k].bars[b];
            xMin = std::min(xMin, bar.cx - bar.width / 2);
            xMax = std::max(xMax, bar.cx + bar.width / 2);
        }
    // One plane for every excitation, reaching each excited conductor's extension: the columns
    // of the admittance matrix then belong to one cross-section. A plane that stopped at the
    // far strip's edge when the near one was excited crowded the far strip's return current
    // (a three-strip line's R1,3 a third high).
    double li = std::numeric_limits<double>::infinity(), ri = -li;
    for (int k = 0; k < s.excited; ++k)
        for (int b = 0; b < s.slots[k].conductorBars; ++b) {
            const InductBar& bar = s.slots[k].bars[b];
            const double e = std::max(0.0, inductPlaneExtension(s, bar));
            li = std::min(li, bar.cx - bar.width / 2 - e);
            ri = std::max(ri, bar.cx + bar.width / 2 + e);
        }
    const double p0 = std::min(li, xMin), p1 = std::max(li, xMin);
    const double p2 = std::min(ri, xMax), p3 = std::max(ri, xMax);
    const double tb = s.backPlane.present ? s.backPlane.thickness : 0;
    const double ts = s.substrate.present ? s.substrate.thickness : 0;

    InductSlot& last = s.slots.back();
    last.bars.resize(static_cast<size_t>(last.conductorBars));
    auto addPlane = [&](const InductPlane& plane, double cy, int mode, bool towardsTop,
                        bool split) {
        InductBar root;
        root.cx = (p0 + p3) / 2;
        root.cy = cy;
        root.width = p3 - p0;
        root.height = plane.thickness;
        root.conductivity = plane.conductivity;
        planeChild(root, p0, p1, cy, plane.thickness, plane.conductivity);
        planeChild(root, p1, p2, cy, plane.thickness, plane.conductivity);
        planeChild(root, p2, p3, cy, plane.thickness, plane.conductivity);
        const double skin =
            std::min(0.5, inductSkinDepth(plane.conductivity, s.frequency) / plane.thickness);
        // A thin layer on the face towards the conductors.
        const double fy = inductQuantise(towardsTop ? skin : 1 - skin);
        if (split)
            for (InductBar& child : root.children) inductSplitBar(child, mode, 0.5, fy);
        last.bars.push_back(root);
    };
    if (s.topPlane.present)
        addPlane(s.topPlane, s.topPlane.lowerFace + s.topPlane.thickness / 2, 14, false, true);
    if (s.substrate.present) addPlane(s.substrate, tb + ts / 2, 11, true, true);
    if (s.backPlane.present) addPlane(s.backPlane, tb / 2, 11, true, !s.substrate.present);
}

namespace {

// Bytes of one packed triangle of n filaments.
double triangleBytes(double n) {
    return n * (n + 1) / 2 * sizeof(InductComplex);
}

// Bytes of one packed triangle over the filaments the bars now hold (collected here).
double packedTriangleBytes(InductSolver& s) {
    inductCollectLeaves(s.slots, s.leaves, s.filaments);
    return triangleBytes(static_cast<double>(s.filaments.size()));
}

// A pass over the filaments the bars now hold against what the run can still take: a refinement
// that outgrows memory ends with its size instead of being killed.
struct PassRoom {
    double filaments = 0, need = 0, available = 0;
    bool fits() const { return need <= available; }
};

// The pass the bars now hold, against the room read as it begins (which the pass keeps).
PassRoom measurePass(InductSolver& s) {
    PassRoom r;
    s.roomBytes = orlaAvailableBytes();
    r.available = s.roomBytes;
    r.need = packedTriangleBytes(s);
    r.filaments = static_cast<double>(s.filaments.size());
    return r;
}

InductStatus tooLarge(const PassRoom& r) {
    char text[300];
    std::snprintf(text, sizeof text,
                  "Induct system too large for memory: %.0f filaments need about %s, but this "
                  "run can take only %s more; loosen INDUCTREGRIDTHRESH, or lower "
                  "INDUCTMAXREGRID or INDUCTREGRIDFAC",
                  r.filaments, orlaBytesText(r.need).c_str(), orlaBytesText(r.available).c_str());
    return {false, text};
}

// The face of each plane bar towards the conductors, in plane-bar order (top plane, substrate,
// back plane) of those present.
std::vector<double> facingFaces(const InductSolver& s) {
    const double tb = s.backPlane.present ? s.backPlane.thickness : 0;
    const double ts = s.substrate.present ? s.substrate.thickness : 0;
    std::vector<double> faces;
    if (s.topPlane.present) faces.push_back(s.topPlane.lowerFace);
    if (s.substrate.present) faces.push_back(tb + ts);
    if (s.backPlane.present) faces.push_back(tb);
    return faces;
}

// The planes' parts under the conductors, graded as the conductors are: in depth from the
// facing face in cells of a skin depth growing threefold, across from every conductor edge in
// cells of half its gap to the plane (a skin depth at least) growing threefold outwards. A
// facing layer of a sixteenth of the plane in two columns under a strip carried the return
// current uniformly over 3 skin depths (R 24 % low on a wide microstrip).
void gradePlanes(InductSolver& s) {
    InductSlot& last = s.slots.back();
    const std::vector<double> faces = facingFaces(s);
    for (size_t k = 0; k < faces.size(); ++k) {
        InductBar& plane = last.bars[static_cast<size_t>(last.conductorBars) + k];
        const double depth = inductSkinDepth(plane.conductivity, s.frequency);
        const double delta = inductGridSkinDepth(plane.conductivity, s.frequency);
        if (!std::isfinite(delta)) continue;
        const double face = faces[k];
        const double back = face > plane.cy ? face - plane.height : face + plane.height;
        const double left = plane.cx - plane.width / 2, right = plane.cx + plane.width / 2;
        std::vector<InductCut> xs, ys;
        // Across always: a strip graded by its skin depth settles within passes that leave
        // a plane of a few wide parts, whose current then spreads too far (L 4 % high at
        // 2 MHz on the shipped microstrip).
        if (plane.height >= 2 * depth) inductGradedRun(ys, face, back, delta, 3);
        for (const InductSlot& slot : s.slots)
            for (int b = 0; b < slot.conductorBars; ++b) {
                const InductBar& bar = slot.bars[b];
                const double gap = std::max(std::fabs(bar.cy - face) - bar.height / 2, 0.0);
                const double first = std::max(delta, gap / 2);
                for (double edge : {bar.cx - bar.width / 2, bar.cx + bar.width / 2}) {
                    inductGradedRun(xs, edge, left, first, 3);
                    inductGradedRun(xs, edge, right, first, 3);
                    xs.push_back({edge, first});
                }
            }
        for (InductBar& span : plane.children) {
            // A span the plane keeps whole (a back plane under a substrate) stays whole.
            if (span.isLeaf()) continue;
            const double lo = span.cx - span.width / 2, hi = span.cx + span.width / 2;
            inductGridSplit(
                span, inductMergeCuts(xs, lo, hi),
                inductMergeCuts(ys, span.cy - span.height / 2, span.cy + span.height / 2));
        }
    }
}

}  // namespace

void inductFirstSubdivision(InductSolver& s) {
    for (InductSlot& slot : s.slots)
        for (int b = 0; b < slot.conductorBars; ++b)
            inductSkinGrid(slot.bars[b], inductSkinDepth(slot.bars[b].conductivity, s.frequency),
                           inductGridSkinDepth(slot.bars[b].conductivity, s.frequency));
    inductBuildPlanes(s);
    if (s.planes) gradePlanes(s);
}

namespace {

// The share of a pass's loss that the parts left coarse after it may take with them: the
// skin layers of a face, or a column of a plane, whose cells together dissipate less are
// merged, and R moves by no more than that share. (The outer faces of a square coax's return
// walls and the planes' parts beyond them, half its filaments, took 0.1 %.) With more than
// one conductor excited the mutual R takes a part's currents of two excitations together, and
// a part of loss share e in one can move it by sqrt(e) of the self R: there the share is its
// square.
constexpr double kQuietLossShare = 1e-3;

// A part of a bar that may be left coarse: the layers of one face of a conductor bar, or one
// column of cells of a plane's span; its loss and the filaments merging it saves.
struct QuietPart {
    InductBar* bar;
    unsigned face;       // conductor bar: the face; plane span: 0
    double left, right;  // plane span: the column
    double loss;
    size_t cells;
};

double leafLoss(const InductBar& leaf, double lineLength) {
    return std::norm(leaf.current) * lineLength * 1e6 /
           (leaf.conductivity * leaf.width * leaf.height);
}

// A plane span's cells merged where `quiet` holds their column: each run of adjacent quiet
// columns becomes one cell of the span's height, left out of the next cut.
void mergeQuietColumns(InductBar& span, std::vector<std::pair<double, double>> quiet) {
    std::sort(quiet.begin(), quiet.end());
    // Neighbouring columns' edges agree to rounding: each is found from its own cells.
    std::vector<std::pair<double, double>> runs;
    for (const auto& q : quiet) {
        if (!runs.empty() && std::fabs(q.first - runs.back().second) <= 1e-12 * span.width)
            runs.back().second = q.second;
        else
            runs.push_back(q);
    }
    std::vector<InductBar> cells;
    for (InductBar& cell : span.children) {
        const std::pair<double, double> column{cell.cx - cell.width / 2, cell.cx + cell.width / 2};
        if (!std::binary_search(quiet.begin(), quiet.end(), column))
            cells.push_back(std::move(cell));
    }
    for (const auto& [left, right] : runs) {
        InductBar merged;
        merged.cx = (left + right) / 2;
        merged.cy = span.cy;
        merged.width = right - left;
        merged.height = span.height;
        merged.conductivity = span.conductivity;
        cells.push_back(merged);
    }
    span.children = std::move(cells);
    if (span.children.size() == 1) span.children.clear();
}

}  // namespace

void inductCoarsenQuietParts(InductSolver& s) {
    const double share = s.excited > 1 ? kQuietLossShare * kQuietLossShare : kQuietLossShare;
    std::vector<QuietPart> parts;
    double total = 0;
    std::vector<InductBar*> leaves;
    for (InductSlot& slot : s.slots)
        for (size_t b = 0; b < slot.bars.size(); ++b) {
            InductBar& bar = slot.bars[b];
            leaves.clear();
            inductBarLeaves(bar, leaves);
            for (const InductBar* leaf : leaves) total += leafLoss(*leaf, s.lineLength);
            if (bar.isLeaf()) continue;
            if (static_cast<int>(b) < slot.conductorBars) {
                const double depth =
                    kInductCoreDepths * inductSkinDepth(bar.conductivity, s.frequency);
                for (unsigned face : {kFaceLeft, kFaceRight, kFaceBottom, kFaceTop}) {
                    QuietPart q{&bar, face, 0, 0, 0, 0};
                    for (const InductBar* leaf : leaves)
                        if (inductNearFaces(bar, *leaf, depth) & face) {
                            q.loss += leafLoss(*leaf, s.lineLength);
                            ++q.cells;
                        }
                    if (q.cells > 1) parts.push_back(q);
                }
                continue;
            }
            for (InductBar& span : bar.children) {
                std::vector<QuietPart> columns;
                for (const InductBar& cell : span.children) {
                    const double l = cell.cx - cell.width / 2, r = cell.cx + cell.width / 2;
                    auto at = std::find_if(columns.begin(), columns.end(), [&](const QuietPart& q) {
                        return q.left == l && q.right == r;
                    });
                    if (at == columns.end()) {
                        columns.push_back({&span, 0, l, r, 0, 0});
                        at = columns.end() - 1;
                    }
                    at->loss += leafLoss(cell, s.lineLength);
                    ++at->cells;
                }
                // Only a grid's columns merge: the parts of a span split by a mode (at DC)
                // overlap in x.
                std::sort(columns.begin(), columns.end(),
                          [](const QuietPart& a, const QuietPart& b) { return a.left < b.left; });
                bool grid = span.children.size() > 1;
                for (size_t k = 1; k < columns.size(); ++k)
                    grid = grid && columns[k].left >= columns[k - 1].right - 1e-12 * span.width;
                if (grid) parts.insert(parts.end(), columns.begin(), columns.end());
            }
        }
    if (!(total > 0)) return;
    std::stable_sort(parts.begin(), parts.end(),
                     [](const QuietPart& a, const QuietPart& b) { return a.loss < b.loss; });
    // A cell near two quiet faces counts for both: the loss left is at most what is summed.
    double taken = 0;
    std::vector<std::pair<InductBar*, unsigned>> faces;  // conductor bars: faces kept
    std::vector<std::pair<InductBar*, std::vector<std::pair<double, double>>>> columns;
    for (const QuietPart& q : parts) {
        if (taken + q.loss > share * total) break;
        taken += q.loss;
        if (q.face != 0) {
            auto at = std::find_if(faces.begin(), faces.end(),
                                   [&](const auto& f) { return f.first == q.bar; });
            if (at == faces.end()) at = faces.insert(faces.end(), {q.bar, kAllFaces});
            at->second &= ~q.face;
        } else {
            auto at = std::find_if(columns.begin(), columns.end(),
                                   [&](const auto& c) { return c.first == q.bar; });
            if (at == columns.end()) at = columns.insert(columns.end(), {q.bar, {}});
            at->second.push_back({q.left, q.right});
        }
    }
    for (auto& [bar, kept] : faces) {
        leaves.clear();
        inductBarLeaves(*bar, leaves);
        std::vector<InductBar> before;
        for (const InductBar* leaf : leaves) before.push_back(*leaf);
        inductSkinGrid(*bar, inductSkinDepth(bar->conductivity, s.frequency),
                       inductGridSkinDepth(bar->conductivity, s.frequency), kept);
        // Cells the new grid has as they were keep their currents; the core is left out of
        // the next cut (its current is the next pass's to find).
        leaves.clear();
        inductBarLeaves(*bar, leaves);
        for (InductBar* leaf : leaves) {
            leaf->current = 0;
            for (const InductBar& old : before)
                if (old.cx == leaf->cx && old.cy == leaf->cy && old.width == leaf->width &&
                    old.height == leaf->height)
                    leaf->current = old.current;
        }
        s.quietLeaves += before.size() - leaves.size();
    }
    for (auto& [span, quiet] : columns) {
        const size_t before = span->children.size();
        mergeQuietColumns(*span, quiet);
        s.quietLeaves += before - std::max<size_t>(1, span->children.size());
    }
}

namespace {

// Whether a pass of `n` filaments is held in full storage for LAPACK's factorisation, which
// runs at the speed of matrix products on the threads the run gives it, where the packed
// triangle's factorisation is a single-threaded loop: when the full square fits beside what the
// excitations solved side by side take, whatever its size (the shipped stripline's passes of a
// few hundred filaments took 12 % less time so). Under an address-space limit the library maps
// a large work buffer for each thread that calls it, so the packed triangle stays there.
bool denseFits(const InductSolver& s, double n) {
    if (orlaAddressRoomBytes() >= 0) return false;
    const double bytes = n * n * sizeof(InductComplex);
    return bytes * std::max(1, s.sideBySide) <= passRoom(s);
}

constexpr int kThreadedFactorFrom = 1000;

// One pass's solve, direct whatever its size: the mesh matrix is held either way and the
// factorisation of the matrix held costs less than the iteration (which took 1956 steps of a
// 2379-unknown system, each a product with the whole matrix, where the factorisation is a
// third of that many). The mesh matrix is not used after it, so it is factorised in place.
InductStatus solvePass(InductSolver& s, const std::vector<InductComplex>& rhs,
                       std::vector<InductComplex>& solution) {
    solution = rhs;
    if (!s.dense.cells.empty()) {
        // A system of a few hundred unknowns is factorised in milliseconds on one thread; the
        // library's other threads only wait for their share of it, spinning on the cores the
        // run's own threads need.
        const int threads = openblas_get_num_threads();
        bool alone = s.mesh.n < kThreadedFactorFrom && threads > 1;
#ifdef _OPENMP
        alone = alone && !omp_in_parallel();
#endif
        if (alone) openblas_set_num_threads(1);
        const InductStatus st = denseSymmetricSolve(s.dense, s.mesh.n, solution);
        if (alone) openblas_set_num_threads(threads);
        return st;
    }
    const InductStatus st = packedCholeskyInPlace(s.mesh);
    if (!st.ok) return st;
    packedCholeskySolve(s.mesh, solution);
    return {};
}

// How an excitation's refinement met the end of the room.
struct RoomShortfall {
    bool met = false;      // a pass did not fit: the solve failed, unless it stopped
    bool stopped = false;  // beyond the certain passes: the last pass's result is kept
    int passesMade = 0;
    PassRoom next;  // the pass that did not fit
};

// The passes of refinement of slot `i` until its own current settles; `column` then holds the
// currents of every excited slot.
InductStatus refineExcitation(InductSolver& s, int i, std::vector<InductComplex>& column,
                              RoomShortfall& room) {
    double errRe = 1, errIm = 1;
    InductComplex previous = 0;
    std::vector<InductComplex> solution, rhs;
    const int passes = std::max(1, s.settings.maxRegrid);
    const int certain = inductCertainPasses(s.settings);
    for (int pass = 0;
         pass < passes && (s.settings.regridThresh < errRe || s.settings.regridThresh < errIm);
         ++pass) {
        if (pass > 0) {
            inductSetLeafCurrents(s.slots, inductBranchCurrents(s, solution));
            if (pass == 1) inductCoarsenQuietParts(s);
            inductRefineLeaves(s.slots, s.settings.regridFac, s.quietLeaves);
        }
        const PassRoom fit = measurePass(s);
        if (!fit.fits()) {
            room.met = true;
            room.passesMade = pass;
            room.next = fit;
            if (pass < certain) return tooLarge(fit);
            // A later pass is only another try at settling: the refinement ends at the pass
            // before, as INDUCTMAXREGRID ends it, and the run says so.
            room.stopped = true;
            return {};
        }
        inductAssemble(s, denseFits(s, fit.filaments));
        const int m = meshSize(s);
        if (m <= 0) return {false, "Induct geometry gives no current path"};
        rhs.assign(static_cast<size_t>(m), InductComplex(0));
        rhs[lastFilament(s, i)] = 1;
        if (s.loopMode && i > 0) rhs[lastFilament(s, i - 1)] = -1;
        const InductStatus st = solvePass(s, rhs, solution);
        if (!st.ok) return st;
        column = slotCurrents(s, solution);
        errRe = inductRelativeChange(previous.real(), column[i].real());
        errIm = inductRelativeChange(previous.imag(), column[i].imag());
        // The first refinement only cuts leaves into equal quarters, which hardly moves the
        // current; the cuts take the current's shape at the next pass. Settling judged on
        // that first step stops short (R of a skin-effect bar 30 % low), so it is judged from
        // the second refinement on.
        if (pass == 1) errRe = errIm = 1;
        previous = column[i];
    }
    return {};
}

// The next excitation starts again from the skin-depth subdivision.
void clearExcitation(InductSolver& s) {
    s.quietLeaves = 0;
    s.dense = ComplexDense();
    s.mesh = ComplexPacked();
    inductResetBars(s.slots);
    s.slots.back().bars.resize(static_cast<size_t>(s.slots.back().conductorBars));
}

// Slot `i` excited on its own copy of the solver.
InductStatus solveExcitation(InductSolver& s, int i, std::vector<InductComplex>& column,
                             RoomShortfall& room) {
    room = RoomShortfall{};
    InductStatus st;
    // An exception must not leave a worker: it would end the process.
    try {
        inductFirstSubdivision(s);
        st = refineExcitation(s, i, column, room);
    } catch (const std::bad_alloc&) {
        const double filaments = static_cast<double>(s.filaments.size());
        room.met = true;
        st = {false,
              "Induct system too large for memory: no room for the filaments of "
              "conductor " +
                  std::to_string(i + 1) + " (" + std::to_string(s.filaments.size()) +
                  " filaments need about " + orlaBytesText(triangleBytes(filaments)) +
                  ", this run can take only " + orlaBytesText(orlaAvailableBytes()) + " more)"};
    }
    clearExcitation(s);
    return st;
}

// The warning of the excitations whose refinement stopped short of memory: the first in full,
// the others by their conductor and pass; empty when none stopped.
std::string stopWarning(const std::vector<RoomShortfall>& rooms, const InductSolver& s) {
    int first = -1, listed = 0, unlisted = 0;
    std::string others;
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (!rooms[i].stopped) continue;
        if (first < 0) {
            first = static_cast<int>(i);
        } else if (listed < 12) {
            others += (listed++ > 0 ? ", " : "") + std::to_string(i + 1) + " (pass " +
                      std::to_string(rooms[i].passesMade) + ")";
        } else {
            ++unlisted;
        }
    }
    if (first < 0) return {};
    const RoomShortfall& r = rooms[static_cast<size_t>(first)];
    char text[600];
    std::snprintf(text, sizeof text,
                  "Induct refinement stopped short of memory: conductor %d at %g Hz keeps the "
                  "result of pass %d of INDUCTMAXREGRID %d, not settled to INDUCTREGRIDTHRESH "
                  "%g; pass %d needs %.0f filaments, about %s, but this run can take only %s "
                  "more",
                  first + 1, s.frequency * 1e6, r.passesMade, std::max(1, s.settings.maxRegrid),
                  s.settings.regridThresh, r.passesMade + 1, r.next.filaments,
                  orlaBytesText(r.next.need).c_str(), orlaBytesText(r.next.available).c_str());
    std::string warning = text;
    if (!others.empty())
        warning += "; so did conductor" + std::string(listed > 1 ? "s " : " ") + others +
                   (unlisted > 0 ? " and " + std::to_string(unlisted) + " more" : "");
    warning += ". A lower INDUCTREGRIDFAC refines in smaller steps, INDUCTMAXREGRID " +
               std::to_string(r.passesMade) +
               " keeps this result without the warning, and fewer conductors at once or more "
               "memory let the refinement go on";
    return warning;
}

// Filaments after `refinements` passes of refinement from `first`: each cuts at least the
// given share of them (rounded up) into four.
double filamentsAfter(double first, int refinements, double fac) {
    double n = first;
    for (int k = 0; k < refinements; ++k) n += 3 * std::ceil(n * std::min(1.0, std::max(0.0, fac)));
    return n;
}

// Filaments of the first pass of excitation 0.
double firstPassFilaments(const InductSolver& base) {
    InductSolver s = base;
    inductFirstSubdivision(s);
    inductCollectLeaves(s.slots, s.leaves, s.filaments);
    return static_cast<double>(s.filaments.size());
}

// Filaments an excitation's last pass reaches at the least.
double lastPassFilaments(const InductSolver& base) {
    return filamentsAfter(firstPassFilaments(base), std::max(1, base.settings.maxRegrid) - 1,
                          base.settings.regridFac);
}

// Bytes one excitation grows to at most, in one packed triangle, with what a worker thread
// needs besides.
double excitationBytes(const InductSolver& base) {
    const double n = lastPassFilaments(base);
    // A thread also takes address space of its own: its stack and its kernel memo.
    return triangleBytes(n) + orlaThreadReserveBytes() +
           InductKernelCache::bytesFor(n * (n + 1) / 2);
}

}  // namespace

int inductCertainPasses(const InductSettings& settings) {
    // Pass 0 has no pass before it and pass 1 is not judged (see refineExcitation).
    return std::min(std::max(1, settings.maxRegrid), 3);
}

InductStatus inductTopFrequencyFits(const InductProblem& problem, double frequency) {
    InductProblem top = problem;
    top.frequency = frequency;
    InductSolver base;
    // A problem the solver refuses is reported by the solve itself.
    if (!inductBuildSolver(top, base).ok) return {};
    const int passes = std::max(1, base.settings.maxRegrid);
    const double fac = base.settings.regridFac;
    const double first = firstPassFilaments(base);
    // Besides its triangle a pass needs the kernel memo (as large as the pairs of its
    // filaments make it, and under an address-space limit no larger than the memos' ceiling
    // together). Threads the run has started hold their stacks already; the solve starts no
    // more than the room leaves, down to one.
    const double memo =
        std::min(kInductKernelMemoBytes, InductKernelCache::bytesFor(first * (first + 1) / 2));
    // A memo the run holds already is part of what it has taken.
    const double available =
        std::max(0.0, orlaAvailableBytes() - std::max(0.0, memo - orlaMemoHeldBytes()));
    auto passBytes = [](double n) { return triangleBytes(n); };
    // Every pass cuts at least the same share of the filaments, whatever the currents, so a
    // lower bound of the count each pass reaches is known before any solve.
    auto passFits = [&](int pass) {
        return passBytes(filamentsAfter(first, pass, fac)) <= available;
    };
    const int certain = inductCertainPasses(base.settings);
    if (!passFits(certain - 1)) {
        const double n = filamentsAfter(first, certain - 1, fac);
        char text[500];
        std::snprintf(text, sizeof text,
                      "Induct system too large for memory: at %g Hz, the sweep's top frequency, "
                      "%.0f filaments need about %s by the refinements every solve makes, but "
                      "this run can take only %s more; lower the top frequency or solve fewer "
                      "conductors at once",
                      frequency * 1e6, n, orlaBytesText(passBytes(n)).c_str(),
                      orlaBytesText(available).c_str());
        return {false, text};
    }
    // Later passes are made only while a current has not settled (the 30-strip bus settles
    // after the certain ones at every point), and one that does not fit ends its refinement
    // with a warning: the run is not refused for them.
    int fitting = passes;
    while (fitting > certain && !passFits(fitting - 1)) --fitting;
    // The solves before the top one grow the kernel memos; under an address-space limit they
    // keep out of the room the last pass that fits was counted on (a 50-strip bus under 150 MB
    // passed this check, and the memo of its first point left the top point 12 MB).
    if (orlaAddressRoomBytes() >= 0)
        orlaSetMemoCeiling(
            std::min(kInductKernelMemoBytes,
                     orlaMemoHeldBytes() +
                         std::max(0.0, orlaAvailableBytes() -
                                           passBytes(filamentsAfter(first, fitting - 1, fac)))));
    return {};
}

int inductParallelExcitations(int threads, int excitations, double bytesEach, double available) {
    int count = std::min(threads, excitations);
    if (bytesEach > 0) count = std::min<double>(count, std::floor(available / bytesEach));
    return std::max(1, count);
}

InductStatus inductAdaptiveSolve(InductProblem& problem, InductKernelCache* cache) {
    problem.warning.clear();
    InductSolver base;
    InductStatus st = inductBuildSolver(problem, base);
    if (!st.ok) return st;
    const int N = base.excited;
    std::vector<std::vector<InductComplex>> columns(static_cast<size_t>(N));
    std::vector<InductStatus> outcomes(static_cast<size_t>(N));
    std::vector<RoomShortfall> rooms(static_cast<size_t>(N));
    // Excitations to solve again one at a time once the side-by-side ones are done.
    std::vector<char> alone(static_cast<size_t>(N), 0);
    int threads = 1;
#ifdef _OPENMP
    if (N > 1)
        threads = inductParallelExcitations(omp_get_max_threads(), N, excitationBytes(base),
                                            orlaAvailableBytes());
#endif
    base.sideBySide = threads;
    // The factorisations of the excitations solved side by side share the run's threads. Under
    // an address-space limit the library is left as the run fitted it (and the packed solve
    // does not call it).
    const int mathThreads = openblas_get_num_threads();
    const bool shareMathThreads = orlaAddressRoomBytes() < 0;
    if (shareMathThreads) {
        int budget = mathThreads;
#ifdef _OPENMP
        budget = std::min(budget, omp_get_max_threads());
#endif
        int each = std::max(1, budget / threads);
        // Factorisations that stay small take one thread each: the library's other threads
        // would only be woken for their share and yield meanwhile (two side by side on the
        // shipped pair took a third more processor time so).
        if (threads > 1 && lastPassFilaments(base) < kThreadedFactorFrom) each = 1;
        openblas_set_num_threads(each);
    }
    // Excitations after a failed one are skipped, those before it all run: the error reported
    // is the first a serial run would meet.
    std::atomic<int> firstFailure{N};
    auto noteFailure = [&](int i) {
        for (int seen = firstFailure.load(); !outcomes[i].ok && i < seen;)
            firstFailure.compare_exchange_weak(seen, i);
    };
    // Each excitation refines its own copy of the bars, so they run side by side; the columns
    // are combined below in the order of a serial run, which gives the same matrix.
#pragma omp parallel num_threads(threads)
    {
        InductSolver s = base;
#ifdef _OPENMP
        s.cache = cache == nullptr ? nullptr : omp_get_thread_num() == 0 ? cache : &workerCache();
#else
        s.cache = cache;
#endif
        if (s.cache != nullptr) s.cache->take(s.kept, s.lineLength);
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < N; ++i) {
            if (i > firstFailure.load()) continue;
            reportSolveProgress("INDUCT R and L, conductor", i + 1, N);
            outcomes[i] = solveExcitation(s, i, columns[i], rooms[i]);
            // Beside other excitations the room a pass finds depends on what they hold at that
            // moment: one that met its end is solved again alone, as a serial run solves it.
            if (threads > 1 && rooms[i].met) {
                alone[i] = 1;
                outcomes[i] = {};
                continue;
            }
            noteFailure(i);
        }
        if (s.cache != nullptr) s.cache->keep(std::move(s.kept));
    }
    if (shareMathThreads) openblas_set_num_threads(mathThreads);
    {
        InductSolver s = base;
        s.sideBySide = 1;
        s.cache = cache;
        for (int i = 0; i < N && i <= firstFailure.load(); ++i) {
            if (!alone[i]) continue;
            reportSolveProgress("INDUCT R and L, conductor", i + 1, N);
            outcomes[i] = solveExcitation(s, i, columns[i], rooms[i]);
            noteFailure(i);
        }
    }
    for (const InductStatus& outcome : outcomes)
        if (!outcome.ok) return outcome;
    for (int i = 0; i < N; ++i)
        for (int k = 0; k < N; ++k) {
            if (k < i)
                base.admittance.at(k, i) = (base.admittance.at(k, i) + columns[i][k]) / 2.0;
            else
                base.admittance.at(k, i) = columns[i][k];
        }
    st = packedInverse(base.admittance, base.impedance);
    if (!st.ok) return {false, "Induct admittance matrix is singular"};
    const double omega = kTwoPiMega * base.reactanceFrequency;
    problem.R.assign(N, std::vector<double>(N));
    problem.L.assign(N, std::vector<double>(N));
    for (int j = 0; j < N; ++j)
        for (int k = 0; k < N; ++k) {
            problem.R[j][k] = base.impedance.at(j, k).real();
            problem.L[j][k] = base.impedance.at(j, k).imag() / omega * 1e9;
        }
    problem.warning = stopWarning(rooms, base);
    return {};
}
