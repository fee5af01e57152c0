// Clean-up of the EFEM mesh input: every proper crossing becomes a point, every touching or
// collinear overlap is split, until a full scan of the segment pairs changes nothing.
#include "EfemMeshFiles.h"
#include "ErrorText.h"

#include <algorithm>
#include <cmath>

namespace {

// Splits 2D segments where they cross, touch or overlap, working in place on the shared point and
// segment vectors. SegmentCleaner tests pairs of segments and, after the first change, drops the
// segments marked illegal and starts the scan again. The geometric tests below supply the side and
// between decisions for both kinds of intersection. Points are only appended, so existing point
// indices stay valid, while segment positions may shift after each round.
constexpr double kTolerance = 1e-5;

double cross(EfemPoint2D p, EfemPoint2D q, EfemPoint2D r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
}

double distance(EfemPoint2D p, EfemPoint2D q) {
    return std::hypot(q.x - p.x, q.y - p.y);
}

// Holds references to the caller's vectors, so they must outlive the cleaner. Between rounds no
// segment is marked illegal.
class SegmentCleaner {
public:
    SegmentCleaner(std::vector<EfemNode>& points, std::vector<EfemSegmentPair>& segments)
        : points_(points), segments_(segments) {}

    void run() {
        for (;;) {
            bool changed = false;
            // Scanning stops at the first change because the split has altered the segments that i
            // and j refer to.
            for (size_t i = 0; i < segments_.size() && !changed; ++i)
                for (size_t j = i + 1; j < segments_.size() && !changed; ++j)
                    changed = intersectProperly(i, j) || intersectImproperly(i, j) ||
                              intersectImproperly(j, i);
            if (!changed) return;
            removeIllegal();
        }
    }

private:
    EfemPoint2D at(int p) const {
        const EfemNode& n = points_[static_cast<size_t>(p)];
        return {n.x, n.y};
    }

    // Direction is ignored. Slot except is skipped so that a segment does not match itself;
    // passing the size skips none.
    bool exists(int p, int q, size_t except) const {
        for (size_t k = 0; k < segments_.size(); ++k) {
            if (k == except) continue;
            const EfemSegmentPair& s = segments_[k];
            if ((s.first == p && s.second == q) || (s.first == q && s.second == p)) return true;
        }
        return false;
    }

    // Segment i becomes P-Q, or is marked illegal when P-Q is already there (or degenerate).
    void set(size_t i, int p, int q) {
        // The slot is marked rather than erased, which keeps i and j valid until the split is
        // finished.
        if (p == q || exists(p, q, i))
            segments_[i] = {-1, -1};
        else
            segments_[i] = {p, q};
    }

    void add(int p, int q) {
        if (p != q && !exists(p, q, segments_.size())) segments_.emplace_back(p, q);
    }

    // Point e lies on segment a-b without being one of its ends.
    bool on(int a, int b, int e) const {
        // Ends are excluded by index, so two segments that merely share a point do not count as
        // touching.
        return e != a && e != b && Point2DBetween(at(a), at(b), at(e));
    }

    static bool legal(const EfemSegmentPair& s) { return s.first >= 0 && s.second >= 0; }

    // Value along p-q at x, linear in the distance from p.
    double valueAlong(int p, int q, EfemPoint2D x) const {
        const double vp = points_[static_cast<size_t>(p)].value;
        const double vq = points_[static_cast<size_t>(q)].value;
        return vp + (vq - vp) * distance(at(p), x) / distance(at(p), at(q));
    }

    int pointAt(EfemPoint2D x, int a, int b, int e, int f) {
        // Reusing a nearby point keeps several segments through one spot joined there instead of
        // creating near duplicates.
        for (size_t k = 0; k < points_.size(); ++k)
            if (efemNearlyEqual(points_[k].x, x.x) && efemNearlyEqual(points_[k].y, x.y))
                return static_cast<int>(k);
        // The new point starts as a copy of point a, so it keeps that z. Its value is the smaller
        // of the two interpolated ones: 1.5 along one segment and 0.8 along the other give 0.8.
        EfemNode point = points_[static_cast<size_t>(a)];
        point.x = x.x;
        point.y = x.y;
        point.value = std::min(valueAlong(a, b, x), valueAlong(e, f, x));
        point.id = static_cast<int>(points_.size());
        points_.push_back(point);
        return point.id;
    }

    bool intersectProperly(size_t i, size_t j) {
        if (!legal(segments_[i]) || !legal(segments_[j])) return false;
        const int a = segments_[i].first, b = segments_[i].second;
        const int e = segments_[j].first, f = segments_[j].second;
        const EfemPoint2D pa = at(a), pb = at(b), pe = at(e), pf = at(f);
        // An end lying on the other segment's line is not a proper crossing; touches and overlaps
        // are left to intersectImproperly.
        if (efemCollinear(pa, pb, pe) || efemCollinear(pa, pb, pf) || efemCollinear(pe, pf, pa) ||
            efemCollinear(pe, pf, pb))
            return false;
        // With collinear ends ruled out, not left means right, so equal answers put both ends on
        // one side and there is no crossing.
        if (efemLeftOf(pa, pb, pe) == efemLeftOf(pa, pb, pf)) return false;
        if (efemLeftOf(pe, pf, pa) == efemLeftOf(pe, pf, pb)) return false;
        const double denominator = (pb.x - pa.x) * (pf.y - pe.y) - (pb.y - pa.y) * (pf.x - pe.x);
        if (std::fabs(denominator) < kTolerance) return false;
        // t is the fraction of the way from a to b. For (0,0)-(2,2) and (0,2)-(2,0) the
        // denominator is -8 and t = -4 / -8 = 0.5, which gives (1,1).
        const double t =
            ((pe.x - pa.x) * (pf.y - pe.y) - (pe.y - pa.y) * (pf.x - pe.x)) / denominator;
        const int x = pointAt({pa.x + t * (pb.x - pa.x), pa.y + t * (pb.y - pa.y)}, a, b, e, f);
        set(i, a, x);
        add(x, b);
        set(j, e, x);
        add(x, f);
        return true;
    }

    // A touching or overlap: segment i becomes iTo, segment j jTo (unless it is kept), and
    // one piece is added, in that order.
    struct Split {
        EfemSegmentPair iTo, jTo, added;
    };

    // A lone touch is found only when an end of j lies on i, which is why run also calls this with
    // the two swapped.
    bool intersectImproperly(size_t i, size_t j) {
        if (!legal(segments_[i]) || !legal(segments_[j])) return false;
        const int a = segments_[i].first, b = segments_[i].second;
        const int e = segments_[j].first, f = segments_[j].second;
        const bool eOnAB = on(a, b, e), fOnAB = on(a, b, f);
        const bool bOnEF = on(e, f, b), aOnEF = on(e, f, a);
        // Differs from the illegal mark -1, so an untouched segment j cannot be mistaken for one
        // to remove.
        const EfemSegmentPair kept{-2, -2};
        Split split;
        // The four partial overlaps come before the simpler cases, whose conditions they also
        // meet. With a, b, e, f at 0, 3, 1, 4 on a line, the pieces are 0-1, 3-4 and 1-3.
        if (eOnAB && bOnEF) {
            split = {{a, e}, {b, f}, {e, b}};
        } else if (fOnAB && bOnEF) {
            split = {{a, f}, {e, b}, {f, b}};
        } else if (eOnAB && aOnEF) {
            split = {{e, b}, {a, f}, {e, a}};
        } else if (fOnAB && aOnEF) {
            split = {{f, b}, {e, a}, {f, a}};
        } else if (eOnAB && fOnAB) {
            // Segment j lies inside i, and this finds which of its ends is nearer a. With a, b, e,
            // f at 0, 10, 2, 5, i becomes 0-2, 5-10 is added and 2-5 stays.
            if (on(a, f, e))
                split = {{a, e}, kept, {f, b}};
            else if (on(a, e, f))
                split = {{a, f}, kept, {e, b}};
            else
                efemFail(kOrlaExitStatusOne, "Error: Wrong path in SegmentIntersectImproperly!\n");
        } else if (eOnAB) {
            split = {{a, e}, kept, {e, b}};
        } else if (fOnAB) {
            // Also covers collinear segments with a shared start: if a is e, the piece a-f already
            // exists as j, so set marks i illegal and only f-b is added.
            split = {{a, f}, kept, {f, b}};
        } else {
            return false;
        }
        set(i, split.iTo.first, split.iTo.second);
        if (split.jTo != kept) set(j, split.jTo.first, split.jTo.second);
        add(split.added.first, split.added.second);
        return true;
    }

    void removeIllegal() {
        std::vector<EfemSegmentPair> kept;
        for (const EfemSegmentPair& s : segments_) {
            if (legal(s)) {
                kept.push_back(s);
            } else if (s.first >= 0 || s.second >= 0) {
                // set marks both ends together, so a single negative index means the data is
                // inconsistent.
                efemFail(kOrlaExitStatusOne, "%s%s",
                         "Error: Inconsistent setting for an illegal edge in ",
                         "RemoveIllegalSegment!\n");
            }
        }
        segments_.swap(kept);
    }

    std::vector<EfemNode>& points_;
    std::vector<EfemSegmentPair>& segments_;
};

}  // namespace

bool efemCollinear(EfemPoint2D p, EfemPoint2D q, EfemPoint2D r) {
    // cross divided by scale is the sine of the angle at p. Points so close that the product of
    // distances is below 1e-5 count as collinear at any angle, which also avoids dividing by zero.
    const double scale = distance(p, q) * distance(p, r);
    return scale < kTolerance || std::fabs(cross(p, q, r)) / scale < kTolerance;
}

bool efemLeftOf(EfemPoint2D p, EfemPoint2D q, EfemPoint2D r) {
    const double scale = distance(p, q) * distance(p, r);
    // Strictly left: a collinear or nearly coincident point gives false, so this and efemCollinear
    // are never both true.
    return scale >= kTolerance && cross(p, q, r) / scale > kTolerance;
}

bool Point2DBetween(EfemPoint2D p1, EfemPoint2D p2, EfemPoint2D q) {
    if (!efemCollinear(p1, p2, q)) return false;
    const double length = distance(p1, p2);
    double t = 0.0;
    // Divides by the y extent unless it is negligible, then by x. For (0,0)-(4,0) and (1,0), x is
    // used and t = 0.25.
    if (length >= kTolerance && std::fabs(p2.y - p1.y) / length > kTolerance)
        t = (q.y - p1.y) / (p2.y - p1.y);
    else if (length >= kTolerance && std::fabs(p2.x - p1.x) / length > kTolerance)
        t = (q.x - p1.x) / (p2.x - p1.x);
    else
        efemFail(kOrlaExitStatusOne, "Error: Points overlap in Point2DBetween!\n");
    // The ends count as between, with a small margin; callers that must exclude them do so by
    // index, as on does.
    return t > -kTolerance && t < 1.0 + kTolerance;
}

void efemCleanMeshInput(std::vector<EfemNode>& points, std::vector<EfemSegmentPair>& segments) {
    SegmentCleaner(points, segments).run();
}
