#include "InductBars.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr double kPi = 3.14159265359;
constexpr double kMu0 = 1.2566370614359999e-6;

InductBar part(const InductBar& bar, double cx, double cy, double w, double h) {
    InductBar child;
    child.cx = cx;
    child.cy = cy;
    child.width = w;
    child.height = h;
    child.conductivity = bar.conductivity;
    return child;
}

// |a - b| / min(|a|, |b|), with equal values 0 apart and a zero against a non-zero infinitely
// far (the currents of a refined bar may vanish exactly).
double relativeDifference(double a, double b) {
    const double d = std::fabs(a - b);
    if (d == 0) return 0;
    const double m = std::min(std::fabs(a), std::fabs(b));
    return m == 0 ? std::numeric_limits<double>::infinity() : d / m;
}

void reshapeFlagged(InductBar& bar) {
    if (bar.reshape && bar.children.size() == 4) {
        bar.reshape = false;
        const std::complex<double> currents[4] = {bar.children[0].current, bar.children[1].current,
                                                  bar.children[2].current, bar.children[3].current};
        const InductReshape r = inductReshapeRule(currents);
        inductSplitBar(bar, r.mode, r.fx, r.fy);
        return;
    }
    bar.reshape = false;
    for (InductBar& child : bar.children) reshapeFlagged(child);
}

}  // namespace

double inductQuantise(double z) {
    const double q = std::floor(16.0 * z + 0.5) / 16.0;
    return std::min(15.0 / 16.0, std::max(1.0 / 16.0, q));
}

double inductSkinDepth(double conductivity, double frequencyMHz) {
    if (!(frequencyMHz > 0) || !(conductivity > 0)) return std::numeric_limits<double>::infinity();
    return std::sqrt(1e6 / (conductivity * kPi * frequencyMHz * kMu0));
}

double inductGridSkinDepth(double conductivity, double frequencyMHz) {
    const double delta = inductSkinDepth(conductivity, frequencyMHz);
    if (!std::isfinite(delta)) return delta;
    return std::exp2(std::ceil(std::log2(delta) * kSkinLadderSteps) / kSkinLadderSteps);
}

void inductSplitBar(InductBar& bar, int mode, double fx, double fy) {
    bar.children.clear();
    bar.current = 0;
    const double w = bar.width, h = bar.height;
    const double lx = bar.cx - w / 2 * (1 - fx), rx = bar.cx + w / 2 * fx;
    const double ty = bar.cy + h / 2 * (1 - fy), by = bar.cy - h / 2 * fy;
    const double lw = fx * w, rw = (1 - fx) * w, th = fy * h, bh = (1 - fy) * h;
    const InductBar L = part(bar, lx, bar.cy, lw, h), R = part(bar, rx, bar.cy, rw, h);
    const InductBar T = part(bar, bar.cx, ty, w, th), B = part(bar, bar.cx, by, w, bh);
    const InductBar LT = part(bar, lx, ty, lw, th), LB = part(bar, lx, by, lw, bh);
    const InductBar RT = part(bar, rx, ty, rw, th), RB = part(bar, rx, by, rw, bh);
    switch (mode) {
        case 5:
            bar.children = {L, R};
            break;
        case 10:
            bar.children = {T, B};
            break;
        case 15:
            bar.children = {LT, LB, RT, RB};
            break;
        case 7:
            bar.children = {LT, LB, R};
            break;
        case 11:
            bar.children = {LT, RT, B};
            break;
        case 13:
            bar.children = {L, RT, RB};
            break;
        case 14:
            bar.children = {T, LB, RB};
            break;
        default:
            break;
    }
}

void inductSkinSplit(InductBar& bar, double delta) {
    const double F = bar.width / delta, G = bar.height / delta;
    const double inX = inductQuantise(delta / bar.width),
                 outX = inductQuantise(1 - delta / bar.width);
    const double inY = inductQuantise(delta / bar.height),
                 outY = inductQuantise(1 - delta / bar.height);
    if (F < 2 && G < 2) return;
    if (G < 2) {
        inductSplitBar(bar, kSplitLR, 0.5, 0.5);
        if (F >= 10) {
            inductSplitBar(bar.children[0], kSplitLR, inX, 0.5);
            inductSplitBar(bar.children[1], kSplitLR, outX, 0.5);
        }
        return;
    }
    if (G < 10) {
        if (F < 2) {
            inductSplitBar(bar, kSplitTB, 0.5, 0.5);
        } else if (F < 10) {
            inductSplitBar(bar, kSplitQuad, 0.5, 0.5);
        } else {
            inductSplitBar(bar, kSplitLR, 0.5, 0.5);
            inductSplitBar(bar.children[0], kSplitQuad, inX, 0.5);
            inductSplitBar(bar.children[1], kSplitQuad, outX, 0.5);
        }
        return;
    }
    if (F < 10) {
        // Thin layers at the top and bottom faces; quarters when the bar is also wide.
        const int mode = F < 2 ? kSplitTB : kSplitQuad;
        inductSplitBar(bar, kSplitTB, 0.5, 0.5);
        inductSplitBar(bar.children[0], mode, 0.5, inY);
        inductSplitBar(bar.children[1], mode, 0.5, outY);
        return;
    }
    inductSplitBar(bar, kSplitQuad, 0.5, 0.5);
    inductSplitBar(bar.children[0], kSplitQuad, inX, inY);
    inductSplitBar(bar.children[1], kSplitQuad, inX, outY);
    inductSplitBar(bar.children[2], kSplitQuad, outX, inY);
    inductSplitBar(bar.children[3], kSplitQuad, outX, outY);
}

InductReshape inductReshapeRule(const std::complex<double> I[4]) {
    const double S = std::abs(I[0]) + std::abs(I[1]) + std::abs(I[2]) + std::abs(I[3]);
    InductReshape r{kSplitNone, 0.5, 0.5};
    if (S > 0) {
        r.fx = inductQuantise((std::abs(I[2]) + std::abs(I[3])) / S);
        r.fy = inductQuantise((std::abs(I[1]) + std::abs(I[3])) / S);
    }
    // The component that varies more across the four parts decides the cut.
    double sa = 0, saa = 0, sb = 0, sbb = 0;
    for (int k = 0; k < 4; ++k) {
        sa += I[k].real();
        saa += I[k].real() * I[k].real();
        sb += I[k].imag();
        sbb += I[k].imag() * I[k].imag();
    }
    const bool useImag = sbb / 4 - sb * sb / 16 > saa / 4 - sa * sa / 16;
    double u[4];
    for (int k = 0; k < 4; ++k) u[k] = useImag ? I[k].imag() : I[k].real();
    const double dTop = relativeDifference(u[0], u[2]), dLeft = relativeDifference(u[0], u[1]);
    const double dBottom = relativeDifference(u[1], u[3]), dRight = relativeDifference(u[3], u[2]);
    const int g = (dTop > 0.25) + 2 * (dLeft > 0.25) + 4 * (dBottom > 0.25) + 8 * (dRight > 0.25);
    switch (g) {
        case 1:
        case 4:
            r.mode = 5;
            break;
        case 2:
        case 8:
            r.mode = 10;
            break;
        case 3:
            r.mode = dBottom < dRight ? 11 : 7;
            break;
        case 6:
            r.mode = dTop < dRight ? 14 : 7;
            break;
        case 9:
            r.mode = dLeft > dBottom ? 11 : 13;
            break;
        case 12:
            r.mode = dLeft > dTop ? 14 : 13;
            break;
        default:
            r.mode = g;
            break;
    }
    return r;
}

void inductCollectLeaves(std::vector<InductSlot>& slots, std::vector<InductBar*>& leaves,
                         std::vector<InductFilament>& table) {
    leaves.clear();
    for (InductSlot& slot : slots) {
        slot.firstFilament = static_cast<int>(leaves.size());
        for (InductBar& bar : slot.bars) inductBarLeaves(bar, leaves);
    }
    table.clear();
    table.reserve(leaves.size());
    for (const InductBar* leaf : leaves)
        table.push_back({leaf->cx, leaf->cy, leaf->width, leaf->height, leaf->conductivity});
}

void inductSetLeafCurrents(std::vector<InductSlot>& slots,
                           const std::vector<std::complex<double>>& currents) {
    std::vector<InductBar*> leaves;
    std::vector<InductFilament> table;
    inductCollectLeaves(slots, leaves, table);
    for (size_t k = 0; k < leaves.size() && k < currents.size(); ++k)
        leaves[k]->current = currents[k];
}

void inductRefine(std::vector<InductSlot>& slots, const std::vector<std::complex<double>>& currents,
                  double fac) {
    inductSetLeafCurrents(slots, currents);
    inductRefineLeaves(slots, fac);
}

void inductRefineLeaves(std::vector<InductSlot>& slots, double fac, size_t mergedLeaves) {
    std::vector<InductBar*> leaves;
    std::vector<InductFilament> table;
    for (InductSlot& slot : slots)
        for (InductBar& bar : slot.bars) reshapeFlagged(bar);
    inductCollectLeaves(slots, leaves, table);
    const size_t n = leaves.size();
    if (n == 0) return;
    std::vector<double> magnitudes(n);
    for (size_t k = 0; k < n; ++k) magnitudes[k] = std::abs(leaves[k]->current);
    std::vector<double> sorted = magnitudes;
    std::sort(sorted.begin(), sorted.end(), std::greater<double>());
    const size_t wanted =
        static_cast<size_t>(std::ceil(static_cast<double>(n + mergedLeaves) * fac));
    const size_t position = std::max<size_t>(1, std::min(n, wanted)) - 1;
    // Mirror-image filaments carry currents equal up to rounding; a relative margin far above
    // rounding and far below any physical difference cuts such pairs together, so the grid (and
    // the result) does not hinge on the last bits of a sum. Sums over the hundreds of skin-layer
    // filaments of a strip keep mirrored currents equal to about 1e-8.
    const double threshold = sorted[position] * (1 - 1e-7);
    for (size_t k = 0; k < n; ++k) {
        if (magnitudes[k] < threshold) continue;
        inductSplitBar(*leaves[k], kSplitQuad, 0.5, 0.5);
        leaves[k]->reshape = true;
    }
}

void inductResetBars(std::vector<InductSlot>& slots) {
    for (InductSlot& slot : slots) {
        for (InductBar& bar : slot.bars) {
            bar.children.clear();
            bar.reshape = false;
            bar.current = 0;
        }
    }
}

void inductGradedRun(std::vector<InductCut>& cuts, double from, double towards, double first,
                     double growth) {
    const double span = std::fabs(towards - from), sign = towards > from ? 1 : -1;
    if (!(first > 0)) return;
    // A cut nearer `towards` than half its cell is left out: two runs towards one middle then
    // stop alike, and a bar's grid is its own mirror image.
    for (double at = first, cell = first; at < span - cell / 2; cell *= growth, at += cell)
        cuts.push_back({from + sign * at, cell});
}

std::vector<double> inductMergeCuts(std::vector<InductCut> cuts, double lo, double hi) {
    std::sort(cuts.begin(), cuts.end(),
              [](const InductCut& a, const InductCut& b) { return a.at < b.at; });
    std::vector<double> kept;
    double last = lo, lastCell = 0;
    for (const InductCut& c : cuts) {
        if (c.at - lo < c.cell / 2 || hi - c.at < c.cell / 2) continue;
        // Two runs that meet, or a run against another one's cut, keep the finer cell.
        if (!kept.empty() && c.at - last < std::min(c.cell, lastCell) / 2) continue;
        kept.push_back(c.at);
        last = c.at;
        lastCell = c.cell;
    }
    return kept;
}

unsigned inductNearFaces(const InductBar& bar, const InductBar& part, double depth) {
    unsigned near = 0;
    if (part.cx - part.width / 2 - (bar.cx - bar.width / 2) < depth) near |= kFaceLeft;
    if (bar.cx + bar.width / 2 - (part.cx + part.width / 2) < depth) near |= kFaceRight;
    if (part.cy - part.height / 2 - (bar.cy - bar.height / 2) < depth) near |= kFaceBottom;
    if (bar.cy + bar.height / 2 - (part.cy + part.height / 2) < depth) near |= kFaceTop;
    return near;
}

void inductGridSplit(InductBar& bar, const std::vector<double>& xs, const std::vector<double>& ys,
                     double coreDepth, unsigned faces) {
    std::vector<double> bx{bar.cx - bar.width / 2}, by{bar.cy - bar.height / 2};
    for (double x : xs)
        if (x > bx.front() && x < bar.cx + bar.width / 2) bx.push_back(x);
    for (double y : ys)
        if (y > by.front() && y < bar.cy + bar.height / 2) by.push_back(y);
    bx.push_back(bar.cx + bar.width / 2);
    by.push_back(bar.cy + bar.height / 2);
    bar.children.clear();
    bar.current = 0;
    if (bx.size() == 2 && by.size() == 2) return;
    // The cells at least coreDepth from every face form one core: [bx[i0], bx[i1]] by
    // [by[j0], by[j1]]; an empty range when there is none.
    size_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    auto coreRange = [coreDepth](const std::vector<double>& b, bool low, bool high, size_t* lo,
                                 size_t* hi) {
        *lo = *hi = 0;
        if (!(coreDepth > 0)) return;
        size_t a = 0, z = b.size() - 1;
        while (low && a < z && b[a] - b.front() < coreDepth) ++a;
        while (high && z > a && b.back() - b[z] < coreDepth) --z;
        // One cell deep inside is no gain; two or more make the core worth its place.
        if (z > a + 1) *lo = a, *hi = z;
    };
    coreRange(bx, faces & kFaceLeft, faces & kFaceRight, &i0, &i1);
    coreRange(by, faces & kFaceBottom, faces & kFaceTop, &j0, &j1);
    const bool core = i1 > i0 && j1 > j0;
    if (core && i0 == 0 && j0 == 0 && i1 == bx.size() - 1 && j1 == by.size() - 1) return;
    // Top row first, each row from the left, as the split modes order their parts.
    for (size_t j = by.size() - 1; j > 0; --j)
        for (size_t i = 0; i + 1 < bx.size(); ++i) {
            if (core && i >= i0 && i < i1 && j - 1 >= j0 && j - 1 < j1) continue;
            bar.children.push_back(part(bar, (bx[i] + bx[i + 1]) / 2, (by[j - 1] + by[j]) / 2,
                                        bx[i + 1] - bx[i], by[j] - by[j - 1]));
        }
    if (core)
        bar.children.push_back(part(bar, (bx[i0] + bx[i1]) / 2, (by[j0] + by[j1]) / 2,
                                    bx[i1] - bx[i0], by[j1] - by[j0]));
}

void inductSkinGrid(InductBar& bar, double delta, double cellDepth, unsigned faces) {
    if (!(cellDepth > 0)) cellDepth = delta;
    const double left = bar.cx - bar.width / 2, right = bar.cx + bar.width / 2;
    const double bottom = bar.cy - bar.height / 2, top = bar.cy + bar.height / 2;
    std::vector<InductCut> xs, ys;
    // The ladder's depth is the skin depth rounded up by up to a step, sqrt(2): the first cell
    // is half of it over sqrt(2), half a skin depth at most. Half the ladder's depth left cells
    // up to 0.71 skin depths thick at the faces, and a 2000 x 4.25 um stripline six skin depths
    // thick came out 6 % above the boundary elements' R, however far the passes refined it.
    const double first = cellDepth / (2 * std::sqrt(2.0));
    if (bar.width >= 2 * delta) {
        inductGradedRun(xs, left, bar.cx, first, 3);
        inductGradedRun(xs, right, bar.cx, first, 3);
    }
    if (bar.height >= 2 * delta) {
        inductGradedRun(ys, bottom, bar.cy, first, 3);
        inductGradedRun(ys, top, bar.cy, first, 3);
    }
    if (xs.empty() && ys.empty()) return;
    inductGridSplit(bar, inductMergeCuts(xs, left, right), inductMergeCuts(ys, bottom, top),
                    kInductCoreDepths * delta, faces);
}

void inductBarLeaves(InductBar& bar, std::vector<InductBar*>& leaves) {
    if (bar.isLeaf()) {
        leaves.push_back(&bar);
        return;
    }
    for (InductBar& child : bar.children) inductBarLeaves(child, leaves);
}
