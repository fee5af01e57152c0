// The QST cross-section from the run records: conductor outlines with their GC tags, the join of
// touching rectangles in surface mode, the stack's planes, the bounding data and, in volume
// mode, the scaled filament geometry handed to the impedance fill.
#include "DenseMatrix.h"
#include "InductKernel.h"
#include "InductSolver.h"
#include "OrlaHelpers.h"
#include "OutlineNormal.h"
#include "QstGeometry.h"
#include "QstImpedance.h"
#include "QstTrace.h"
#include "RunRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMicron = 1e6;  // the installed stack holds micrometres

QstPlane planeOf(const PlaneRecord* p) {
    QstPlane plane;
    if (p == nullptr || !(p->thickness >= 1e-20)) return plane;
    plane.present = true;
    plane.thickness = p->thickness / kMicron;
    plane.conductivity = p->conductivity;
    plane.SR = p->SR;
    return plane;
}

// Tags of an outline of m vertices from the digits of SR: vertex k takes the digit at place
// m-1-k. A digit naming a GC model that was not read is fatal.
int applyTags(std::vector<QstVertex>& v, int sr, const QstInputs& in) {
    if (in.locationAwareSr < 1 || sr < 1) return 0;
    const int m = static_cast<int>(v.size());
    for (int k = 0; k < m; ++k) {
        int digit = sr;
        for (int place = 0; place < m - 1 - k; ++place) digit /= 10;
        digit %= 10;
        if (digit > in.gcCount) {
            std::printf("Referring to a nonexisting GCModel.\n");
            return kQstFatal;
        }
        v[static_cast<size_t>(k)].tag = digit;
    }
    return 0;
}

bool isBlockShape(const char* shape) {
    return std::strncmp(shape, "RECT", 4) == 0 || std::strncmp(shape, "TRAP", 4) == 0;
}

int outlineOf(ConductorRecord* c, std::vector<QstVertex>* out) {
    out->clear();
    if (std::strncmp(c->shape, "RECT", 4) == 0) {
        c->topOffset = 0;
        c->topWidth = c->width;
    }
    if (isBlockShape(c->shape)) {
        const double x0 = c->originX, y0 = c->originZ, w = c->width, h = c->height;
        const double a = c->topOffset, t = c->topWidth;
        *out = {{x0, y0, 0}, {x0 + w, y0, 0}, {x0 + a + t, y0 + h, 0}, {x0 + a, y0 + h, 0}};
        return 0;
    }
    if (std::strncmp(c->shape, "POLY", 4) == 0) {
        for (int k = 0; k < c->pointCount; ++k) out->push_back({c->polyX[k], c->polyZ[k], 0});
        return 0;
    }
    return -1076;
}

// A polygon's outline as the engines take it: its shaping points from its lowest one, each
// with the tag its SR digit gave it, so that points on its straight sides, a repeated point or
// another start give the filaments, the capacitance mesh and the panels of the same outline.
void shapingPointsOnly(std::vector<QstVertex>& v) {
    std::vector<double> x, y;
    std::vector<int> tags;
    for (const QstVertex& p : v) {
        x.push_back(p.x);
        y.push_back(p.y);
        tags.push_back(p.tag);
    }
    std::vector<QstVertex> kept;
    for (int i : outlineShapingPoints(x, y, &tags)) kept.push_back(v[static_cast<size_t>(i)]);
    v = std::move(kept);
}

bool samePoint(const QstVertex& a, const QstVertex& b) {
    return std::fabs(a.x - b.x) <= 1e-18 && std::fabs(a.y - b.y) <= 1e-18;
}

// Joins a new block outline to the previous one when they share one whole edge: the earlier
// outline's vertices off the shared edge, then the new outline from the shared vertex that
// follows them. Each vertex keeps the tag of the outline whose edge starts at it.
bool joinTouching(std::vector<QstVertex>& earlier, const std::vector<QstVertex>& added) {
    const int n = static_cast<int>(earlier.size()), m = static_cast<int>(added.size());
    int shared = 0;
    for (const QstVertex& a : added)
        for (const QstVertex& e : earlier)
            if (samePoint(a, e)) ++shared;
    if (shared != 2) return false;
    for (int k = 0; k < n; ++k) {
        const QstVertex& e0 = earlier[static_cast<size_t>(k)];
        const QstVertex& e1 = earlier[static_cast<size_t>((k + 1) % n)];
        for (int p = 0; p < m; ++p) {
            // Both outlines run counter-clockwise, so the shared edge runs backwards in the new.
            if (!samePoint(added[static_cast<size_t>(p)], e1) ||
                !samePoint(added[static_cast<size_t>((p + 1) % m)], e0))
                continue;
            std::vector<QstVertex> joined;
            for (int i = 2; i < n; ++i) joined.push_back(earlier[static_cast<size_t>((k + i) % n)]);
            for (int i = 1; i < m; ++i) joined.push_back(added[static_cast<size_t>((p + i) % m)]);
            QstVertex last = added[static_cast<size_t>(p)];
            last.tag = e1.tag;  // the edge from here on is the earlier outline's
            joined.push_back(last);
            earlier = std::move(joined);
            return true;
        }
    }
    return false;
}

void extendBox(QstBox& box, const std::vector<QstVertex>& v) {
    for (const QstVertex& p : v) {
        box.xMin = std::min(box.xMin, p.x);
        box.xMax = std::max(box.xMax, p.x);
        box.yMin = std::min(box.yMin, p.y);
        box.yMax = std::max(box.yMax, p.y);
    }
}

struct Span {
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
};

constexpr double kTwoPiMega = 6283185.30718;  // omega per MHz
// Surface planes reach this many times the conductors' height over them beyond the conductors.
constexpr double kSurfacePlaneReach = 3;
constexpr double kSurfacePlaneTail = 60;

// How far the return current spreads in a plane beside a conductor of this bounding box at f,
// by the rule of the partial-inductance solver: the further, the smaller the loop reactance over
// the gap is against the plane's resistance under the conductor, and never short of the
// current's tails. Micrometres inside, metres out.
double planeExtension(const Span& bar, double f, const QstInputs& in) {
    const double w = (bar.x1 - bar.x0) * kMicron, h = (bar.y1 - bar.y0) * kMicron;
    const double length = (in.lineLength > 0 ? in.lineLength : 1.0) * kMicron;
    const double sub = in.substrate.present ? in.substrate.thickness : 0.0;
    double stackHeight = 0;
    for (double t : in.layerThickness) stackHeight += t;
    struct Gap {
        const QstPlane& plane;
        double g;
    };
    const Gap gaps[3] = {{in.topPlane, (stackHeight - bar.y1) * kMicron},
                         {in.substrate, bar.y0 * kMicron},
                         {in.backPlane, (bar.y0 + sub) * kMicron}};
    const double m0 = inductMutual(-w, -h, h, w, w, h, length);
    double best = -1;
    for (const Gap& gap : gaps) {
        if (!gap.plane.present) continue;
        double e = 0;
        if (gap.g > 0 && w > 0 && h > 0) {
            const double mg = inductMutual(-w, gap.g, h, w, w, h, length);
            const double ratio = (m0 - mg) * kTwoPiMega * (f / 1e6) /
                                 (length * 1e6 / (gap.plane.conductivity * w * h));
            const double lr = std::log(ratio);
            e = std::isfinite(lr) ? (std::sqrt(9 * lr * lr / 64 + 10) - 3 * lr / 8) * 5 * gap.g : 0;
            // Never short of the return current's tails; the filaments here couple as a long
            // line's do, so the line's length does not bound the reach as it bounds INDUCT's.
            e = std::max(e, kInductPlaneReturnGaps * gap.g);
        }
        best = best < 0 ? e : std::min(best, e);
    }
    return std::max(best, 0.0) / kMicron;
}

}  // namespace

double qstSkinDepth(double sigma, double f) {
    return 0.5 / (kPi * std::sqrt(sigma * f * 1e-7));
}

QstInputs qstRunInputs() {
    QstInputs in;
    const SessionRoot* root = gSessionRoot;
    if (root == nullptr) return in;
    in.conductors = root->conductors;
    if (const StackRecord* s = root->stack) {
        // A film drawn as its neighbour continues it: no film of its own to mesh.
        const std::vector<LayerRecord> drawn = drawnLayers(*s);
        for (size_t k = 0; k < drawn.size(); ++k) {
            const bool continues = k > 0 && (drawn[k].drawnAs != 0 || drawn[k - 1].drawnAs != 0) &&
                                   drawn[k].epsilon == in.layerEpsilon.back() &&
                                   drawn[k].lossTan == in.layerLossTan.back();
            if (continues) {
                in.layerThickness.back() += drawn[k].thickness / kMicron;
                continue;
            }
            in.layerThickness.push_back(drawn[k].thickness / kMicron);
            in.layerEpsilon.push_back(drawn[k].epsilon);
            in.layerLossTan.push_back(drawn[k].lossTan);
        }
        in.blocks = s->blocks;
        in.blockCount = s->blocks != nullptr ? s->blockCount : 0;
        in.lineLength = s->lineLength / kMicron;
        in.topPlane = planeOf(s->topPlane);
        in.backPlane = planeOf(s->backPlane);
        in.substrate = planeOf(s->substrate);
    }
    if (root->gcContainer != nullptr) in.gcCount = root->gcContainer->count;
    if (root->settings != nullptr) {
        in.locationAwareSr = root->settings->LOCATIONAWARESR;
        in.hasEnclosure = root->settings->hasEnclosure;
        in.leftBoundary = root->settings->SFEMLFTBDRYDIM;
        in.rightBoundary = root->settings->SFEMRGTBDRYDIM;
        in.topBoundary = root->settings->SFEMTOPBDRYDIM;
        in.meshFactor = root->settings->SFEMGLMESHFACT;
    }
    return in;
}

void qstInitGeometry(QstGeometry& g) {
    g = QstGeometry{};
    qstReadTraceLevel();
}

void qstRegisterEntry(QstGeometry& g, QstConductorEntry entry) {
    for (QstPolygon& p : entry.polygons) p.globalIndex = g.polygonCount++;
    g.groupCount = std::max(g.groupCount, entry.group);
    g.entries.push_back(std::move(entry));
}

int qstAddPlane(QstGeometry& g, const QstPlane& plane, double f, double xCentre, double width,
                double y0, double thickness, const QstInputs& in) {
    QstConductorEntry entry;
    entry.group = 0;
    entry.plane = true;
    entry.conductivity = plane.conductivity;
    entry.skinDepth = qstSkinDepth(plane.conductivity, f);
    QstPolygon outline;
    outline.vertices = {{xCentre - width / 2, y0, 0},
                        {xCentre + width / 2, y0, 0},
                        {xCentre + width / 2, y0 + thickness, 0},
                        {xCentre - width / 2, y0 + thickness, 0}};
    // The digits of a plane's SR must name GC models that were read, as a conductor's must.
    if (in.locationAwareSr > 0 && plane.SR != 0)
        if (const int rc = applyTags(outline.vertices, plane.SR, in)) return rc;
    entry.polygons.push_back(std::move(outline));
    return qstSubdividePlane(g, entry);
}

int qstBuildGeometry(ComplexMatrix** matrixOut, double f, QstGeometry& g, QstBox& box,
                     const QstInputs& in) {
    const int level = qstTraceLevel();
    box = QstBox{};
    box.xScale = g.mode == kQstVolume ? 10 : 3;

    double stackHeight = 0;
    for (double t : in.layerThickness) stackHeight += t;
    if (level >= 2) qstTrace("\nQST> Max z = %g\n", stackHeight);

    bool previousBlock = false;
    std::vector<Span> signals;  // bounding boxes of the conductors that carry a signal
    for (ConductorNode* node = in.conductors; node != nullptr && node->conductor != nullptr;
         node = node->next) {
        ConductorRecord* c = node->conductor;
        QstConductorEntry entry;
        entry.group = c->groupID;
        entry.conductivity = c->conductivity;
        entry.skinDepth = qstSkinDepth(c->conductivity, f);
        QstPolygon outline;
        if (const int rc = outlineOf(c, &outline.vertices)) return rc;
        if (const int rc = applyTags(outline.vertices, c->SR, in)) return rc;
        const bool polygon = std::strncmp(c->shape, "POLY", 4) == 0;
        if (polygon) shapingPointsOnly(outline.vertices);
        // Refused here, where the conductor is still known, rather than by the filament fill.
        if (polygon && qstPolygonArea(outline) < 0) {
            qstError("Polygon input must have counter-clockwise order");
            qstTrace("ORLA input error: %s: its POLYGON points run clockwise\n",
                     runConductorName(*c).c_str());
            return kQstFatal;
        }
        extendBox(box, outline.vertices);
        if (c->groupID != 0) {
            Span span;
            for (const QstVertex& v : outline.vertices) {
                span.x0 = std::min(span.x0, v.x);
                span.x1 = std::max(span.x1, v.x);
                span.y0 = std::min(span.y0, v.y);
                span.y1 = std::max(span.y1, v.y);
            }
            signals.push_back(span);
        }

        const bool block = isBlockShape(c->shape);
        if (g.mode == kQstSurface && block && previousBlock && !g.entries.empty() &&
            g.entries.back().polygons.size() == 1) {
            QstConductorEntry& earlier = g.entries.back();
            if (joinTouching(earlier.polygons[0].vertices, outline.vertices)) {
                if (level >= 2) {
                    qstTrace("QST> Skipping addition of touching conductor:");
                    qstDumpPolygon(outline);
                    qstTrace("QST> Modified earlier conductor: ");
                    qstDumpPolygon(earlier.polygons[0]);
                }
                previousBlock = block;
                continue;
            }
        }
        previousBlock = block;
        entry.polygons.push_back(std::move(outline));
        if (const int rc = qstSubdivideConductor(g, entry)) return rc;
    }

    const bool scaleGiven = qstEnvReal("ORLA_QST_X_SCALE", &box.xScale);
    box.planeSize = std::max(box.xMax - box.xMin, box.yMax - box.yMin) * box.xScale;
    box.xCentre = (box.xMin + box.xMax) / 2;
    // The filaments' planes reach as far as the partial-inductance solver's planes do for the
    // same conductors at f, so that a polygon and a box of one outline give one R and L at low
    // frequencies, where the return current spreads far into the planes.
    double planeCentre = box.xCentre, planeWidth = box.planeSize;
    if (g.mode == kQstVolume && !scaleGiven && !signals.empty()) {
        double left = box.xMin, right = box.xMax;
        for (const Span& span : signals) {
            const double e = planeExtension(span, f, in);
            left = std::min(left, span.x0 - e);
            right = std::max(right, span.x1 + e);
        }
        planeCentre = (left + right) / 2;
        planeWidth = right - left;
    }
    // The return current in a plane under a strip falls off as 1/(1 + (x/h)^2) with h the
    // strip's height over it: a plane only three strip widths wide crowds it and raises the
    // top-frequency R of a narrow microstrip by a fifth. The surface panels of the plane keep
    // their count, so a wider plane is no dearer; beyond a few h it coarsens the panels under
    // the strip more than it adds.
    if (g.mode == kQstSurface && !scaleGiven && box.xMax >= box.xMin) {
        double reach = 0;  // m: from the farthest conductor face to the plane
        if (in.topPlane.present) reach = std::max(reach, stackHeight - box.yMin);
        if (in.backPlane.present || in.substrate.present) reach = std::max(reach, box.yMax);
        planeWidth = std::max(planeWidth, box.xMax - box.xMin + 2 * kSurfacePlaneReach * reach);
        // The tails beyond a few h still carry a fifth of the return current (1 - 2 atan(3) /
        // pi); cut off there it crowds back under the strips, and a pair's mutual R came out a
        // fifth above that of planes as wide as the line is far. The zones keep the middle;
        // the plane goes on beyond it in panels that grow.
        box.planeCore = planeWidth;
        planeWidth = std::max(planeWidth, box.xMax - box.xMin + 2 * kSurfacePlaneTail * reach);
    }
    if (level >= 2) {
        qstTrace("QST> x extends = [%g,%g] z extends = [%g,%g]\n", box.xMin, box.xMax, box.yMin,
                 box.yMax);
        qstTrace("QST> x scale factor = %g plane-size = %g\n", box.xScale, box.planeSize);
    }

    bool anyPlane = false;
    const double subThickness = in.substrate.present ? in.substrate.thickness : 0.0;
    if (in.backPlane.present && (g.mode == kQstVolume || !in.substrate.present)) {
        const double t = in.backPlane.thickness;
        if (const int rc = qstAddPlane(g, in.backPlane, f, planeCentre, planeWidth,
                                       -(t + subThickness), t, in))
            return rc;
        anyPlane = true;
    }
    if (in.substrate.present) {
        if (const int rc = qstAddPlane(g, in.substrate, f, planeCentre, planeWidth, -subThickness,
                                       subThickness, in))
            return rc;
        anyPlane = true;
    }
    if (in.topPlane.present) {
        if (const int rc = qstAddPlane(g, in.topPlane, f, planeCentre, planeWidth, stackHeight,
                                       in.topPlane.thickness, in))
            return rc;
        anyPlane = true;
    }

    if (g.mode == kQstVolume) {
        double H = anyPlane ? box.planeSize : box.planeSize / box.xScale;
        qstEnvReal("ORLA_QST_GEOM_SCALE", &H);
        if (level >= 2 || (level >= 1 && g.entryCount() == g.polygonCount)) qstDumpGeometry(g);
        if (level >= 1) qstTrace("\nQST> Geometry scaling factor = %g\n", H);
        for (QstConductorEntry& e : g.entries) {
            e.skinDepth /= H;
            for (QstPolygon& p : e.polygons)
                for (QstVertex& v : p.vertices) {
                    v.x /= H;
                    v.y /= H;
                }
        }
        if (matrixOut != nullptr)
            if (const int rc = qstFillFilamentMatrix(g, f, H, matrixOut)) return rc;
    }

    box.stackHeight = stackHeight;
    return 0;
}
