// Stack road: the layers, blocks and conductors of an installed stack drawn as points and
// segments, and the domain closed around them.
#include "RunRecords.h"
#include "SfemMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kLayerTol = 1e-20;
// Reach of an open domain beyond its conductors, in their extent: a pair's C within 0.1 %.
constexpr double kOpenDomainReach = 150.0;
// Farthest a dielectric block's corner is drawn, in scales: far beyond every domain side.
constexpr double kBlockReach = 1e4;
// A layer part of a conductor below this share of its height gets no outline of its own.
constexpr double kSliverPart = 0.05;
// Widest a layer is drawn, in its thicknesses: the quality mesh fills a layer with elements no
// larger than its thickness all along it, and a 0.01 mil film across the domain of a 27 mil
// stack asked for millions of them and ended the run; a 43 um cover across the 290 mm domain
// of a buried strip took 1.9 GB. Two thousand thicknesses hold the field of the strips on it:
// C moves by less than 1e-5 against the film drawn across.
constexpr double kThinLayerCells = 2e3;
// A layer is such a film when the domain is wider than this many of its thicknesses: a layer
// of a fifth of the stack (a domain of 2000 of its thicknesses) keeps the mesh it had.
constexpr double kFilmWidthRatio = 5e3;

// Equal but for rounding: a property read twice from one text.
bool sameValue(double a, double b) {
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

int sideKind(int value) {
    return (value == 1 || value == 2) ? value : kMarkerNeumann;
}

bool hasPlane(const PlaneRecord* plane) {
    return plane != nullptr && plane->thickness > 0.0;
}

// Cumulative layer tops in scaled units.
std::vector<double> layerTops(const SfemMeshContext& ctx) {
    std::vector<double> tops;
    double sum = 0.0;
    for (double t : ctx.layerThickness) {
        sum += t;
        tops.push_back(sum / ctx.lists.scale);
    }
    return tops;
}

// A height that differs from a layer top (or the stack's bottom) by rounding alone is that top:
// the layer thicknesses and the conductor heights reach here through different sums, and a
// sliver of 1e-16 between a conductor and the layer it sits on makes the mesher refine without
// end.
double snapToLayerTop(const std::vector<double>& tops, double y) {
    const double height = tops.empty() ? 0.0 : std::fabs(tops.back());
    const double tolerance = 1e-9 * std::max(height, std::fabs(y));
    if (std::fabs(y) <= tolerance) return 0.0;
    for (double top : tops)
        if (std::fabs(y - top) <= tolerance) return top;
    return y;
}

void fillMaterials(SfemMeshContext& ctx, const StackRecord& stack) {
    FemState& s = ctx.state;
    size_t layers = ctx.layerThickness.size();
    size_t blocks = stack.blockCount > 0 ? static_cast<size_t>(stack.blockCount) : 0;
    std::vector<MaterialEntry>& e = s.materials.entries;
    e.assign(layers + blocks + 1, MaterialEntry{});
    e[0].epsilon = 1.0;
    // Loss tangents as written; the air above a stack without a top plane is lossless. G
    // weights each one by its dielectric's share of the field energy, so a lossless layer adds
    // nothing and needs no stand-in value.
    // The layers of the stack follow the air below it, when it has one.
    for (size_t i = 0; i < layers; ++i) {
        e[i + 1].epsilon = ctx.layerEpsilon[i];
        e[i + 1].lossTan = ctx.layerLossTan[i];
    }
    for (size_t b = 0; b < blocks; ++b) {
        e[layers + b + 1].epsilon = stack.blocks[b].epsilon;
        e[layers + b + 1].lossTan = stack.blocks[b].lossTan;
    }
    int count = static_cast<int>(layers + blocks);
    bool lossDiffers = false, epsilonDiffers = false, lossy = false;
    for (size_t i = 1; i <= layers; ++i) {
        lossDiffers = lossDiffers || std::fabs(e[i].lossTan - e[1].lossTan) > kLayerTol;
        epsilonDiffers = epsilonDiffers || std::fabs(e[i].epsilon - e[1].epsilon) > kLayerTol;
    }
    for (size_t i = 1; i < e.size(); ++i) lossy = lossy || e[i].lossTan > kLayerTol;
    s.lossMode = lossy ? 1 : 0;
    // Layers of one permittivity but different loss keep their interfaces: each is a region of
    // its own, so that its elements carry its loss tangent.
    s.materialCount = epsilonDiffers || lossDiffers ? count : 1;
    s.materials.materialCount = s.materialCount;
}

}  // namespace

int sfemStackGeometry(SfemMeshContext& ctx) {
    GeometryLists& lists = ctx.lists;
    const ModelSettings* set = ctx.settings;
    lists.clear();
    if (ctx.stack == nullptr || set == nullptr) return kGeometryInconsistent;
    const StackRecord& stack = *ctx.stack;
    bool backPlane = hasPlane(stack.backPlane), topPlane = hasPlane(stack.topPlane);
    int bottomKind = backPlane ? kMarkerGround : sideKind(set->SFEMBTMBDRYCND);
    int topKind = topPlane ? kMarkerGround : sideKind(set->SFEMTOPBDRYCND);
    int leftKind = sideKind(set->SFEMLFTBDRYCND), rightKind = sideKind(set->SFEMRGTBDRYCND);

    ctx.layerThickness.clear();
    ctx.layerEpsilon.clear();
    ctx.layerLossTan.clear();
    auto addLayer = [&](double thickness, double epsilon, double lossTan) {
        ctx.layerThickness.push_back(thickness);
        ctx.layerEpsilon.push_back(epsilon);
        ctx.layerLossTan.push_back(lossTan);
    };
    // Without a back plane the board ends at its first layer: air lies below it, as above a
    // stack without a top plane. A layer of no thickness ends there and its region reaches
    // down to the domain's bottom.
    if (!backPlane) addLayer(0.0, 1.0, 0.0);
    double h = 0.0, own = 0.0;
    // Air written on top of an open stack joins the open air above it.
    int layers = solidLayerCount(stack);
    // A film too thin to move the line is drawn as the neighbour the front end chose: below
    // it, above it, or the open air over the stack.
    std::vector<LayerRecord> drawn = drawnLayers(stack);
    drawn.resize(static_cast<size_t>(layers));
    // Films drawn as the open air are the open air.
    if (!topPlane)
        while (layers > 0 && drawn[layers - 1].drawnAs != 0 &&
               plainAirLayer(drawn[layers - 1].epsilon, drawn[layers - 1].lossTan,
                             drawn[layers - 1].conductivity))
            --layers;
    for (int i = 0; i < layers; ++i) {
        const LayerRecord& layer = drawn[i];
        // A layer of the material under it continues that layer: a cover written as two
        // identical halves drew an interface that two thin layers across the domain had to
        // mesh, and the mesh outgrew what the mesher takes.
        const LayerRecord* below = i > 0 ? &drawn[i - 1] : nullptr;
        const bool continues = !ctx.layerThickness.empty() &&
                               (below != nullptr || layer.drawnAs != 0) &&
                               sameValue(layer.epsilon, ctx.layerEpsilon.back()) &&
                               sameValue(layer.lossTan, ctx.layerLossTan.back()) &&
                               (below == nullptr ||
                                sameValue(layer.conductivity, below->conductivity));
        if (continues)
            ctx.layerThickness.back() += layer.thickness / 1e6;
        else
            addLayer(layer.thickness / 1e6, layer.epsilon, layer.lossTan);
        h += layer.thickness / 1e6;
        if (layer.drawnAs == 0) own += layer.thickness / 1e6;
    }
    // With every layer a film the line stands in the air: its conductors size the domain.
    if (!(own > 0.0) && stack.conductorTop > h) h = stack.conductorTop;
    // The domain's top over the back plane, in the scale's units (1 under a top plane).
    double domainTop = 1.0;
    ctx.openTop = !topPlane;
    if (!topPlane) {
        // The air reaches past the domain's top, which cuts it there: an air layer lower than
        // a higher SFEMTOPBDRYDIM left the elements above it to the first layer's material.
        const double top = std::max(kSfemOpenTopHeights * h, set->SFEMTOPBDRYDIM);
        addLayer(top, 1.0, 0.0);
        // The scale (five stack heights) keeps the mesher's point identity and the bottom of a
        // stack without a back plane where they were; only the top moves up.
        h = std::max(5.0 * h, set->SFEMTOPBDRYDIM);
        domainTop = top / h;
    }
    if (h > 0.0) lists.scale = h;
    fillMaterials(ctx, stack);

    int k = static_cast<int>(ctx.layerThickness.size());
    // The outline needs at least one layer between the bottom and the top boundary.
    if (k == 0) return kGeometryInconsistent;
    std::vector<double> tops = layerTops(ctx);
    double bottomY = backPlane ? 0.0 : std::min(set->SFEMBTMBDRYDIM, -h);
    lists.points.assign(2 * k + 2, GeomPoint{0.0, 0.0, 0});
    lists.points[0] = {0.0, bottomY, bottomKind};
    lists.points[1] = {0.0, bottomY, bottomKind};
    for (int j = 0; j < k; ++j) {
        lists.points[j + 2] = {0.0, tops[j], rightKind};
        lists.points[2 * k + 1 - j] = {0.0, tops[j], leftKind};
    }
    lists.points[k + 1].marker = lists.points[k + 2].marker = topKind;
    if (!topPlane) lists.points[k + 1].y = lists.points[k + 2].y = domainTop;

    lists.segments.push_back({0, 1, bottomKind});
    for (int j = 1; j <= k; ++j) lists.segments.push_back({j, j + 1, rightKind});
    lists.segments.push_back({k + 1, k + 2, topKind});
    for (int j = k + 2; j < 2 * k + 1; ++j) lists.segments.push_back({j, j + 1, leftKind});
    lists.segments.push_back({2 * k + 1, 0, leftKind});

    if (ctx.state.materialCount > 1) {
        for (int j = 0; j + 1 < k; ++j) lists.segments.push_back({j + 2, 2 * k + 1 - j, 0});
        double below = bottomY;
        for (int j = 0; j < k; ++j) {
            double top = (j + 2 == k + 1) ? lists.points[k + 1].y : tops[j];
            lists.seeds.push_back({0.0, (below + top) / 2.0, ctx.layerEpsilon[j], j + 1});
            below = tops[j];
        }
    } else {
        double top = k > 0 ? tops[0] : 1.0;
        lists.seeds.push_back({0.0, (bottomY + top) / 2.0, k > 0 ? ctx.layerEpsilon[0] : 1.0, 1});
    }

    for (int b = 0; b < stack.blockCount; ++b) {
        const DielectricBlock& block = stack.blocks[b];
        if (block.pointCount <= 2) continue;
        // A block's corner a rounding off a layer top or the top plane is put on it, as a
        // conductor's is (a mask on a layer's top, a block up to the top plane): the mesher
        // refined the sliver between them until it gave up.
        // A block that reaches far past the domain ends well outside it: at ten billion
        // scales its corners lost the digits that keep them apart.
        auto clamp = [](double v) { return std::max(-kBlockReach, std::min(kBlockReach, v)); };
        std::vector<int> ids;
        for (int i = 0; i < block.pointCount; ++i)
            ids.push_back(sfemSetPoint(lists, clamp(block.x[i] / lists.scale),
                                       clamp(snapToLayerTop(tops, block.z[i] / lists.scale)), 0));
        for (size_t i = 0; i < ids.size(); ++i) {
            int a = ids[i], c = ids[(i + 1) % ids.size()];
            if (a != c) sfemSetSegment(lists, a, c, 0);
        }
        double cx = 0, cy = 0;
        for (int i = 0; i < 3; ++i) {
            cx += clamp(block.x[i] / lists.scale) / 3.0;
            cy += clamp(block.z[i] / lists.scale) / 3.0;
        }
        lists.seeds.push_back({cx, cy, block.epsilon, k + b + 1});
    }
    return 0;
}

int sfemLayerSpan(const SfemMeshContext& ctx, double bottom, double top) {
    std::vector<double> tops = layerTops(ctx);
    if (ctx.state.materialCount == 1 || tops.empty() || top > tops.back()) return 1;
    int first = 0;
    while (first < static_cast<int>(tops.size()) && tops[first] <= bottom + kPointIdentity) ++first;
    int last = first;
    while (last < static_cast<int>(tops.size()) && tops[last] <= top) ++last;
    if (last >= static_cast<int>(tops.size())) return 1;
    return last - first + 1;
}

int sfemAddConductor(SfemMeshContext& ctx, const ConductorRecord& c) {
    GeometryLists& lists = ctx.lists;
    if (std::strncmp(c.shape, "TRAPZ", 5) == 0) return kUnsupportedShape;
    ++lists.conductorsAdded;
    int marker = c.groupID == 0 ? kMarkerGround : c.groupID + 2;
    lists.currentMarker = marker;
    double offset = c.topOffset, topWidth = c.topWidth;
    if (std::strncmp(c.shape, "RECT", 4) == 0) {
        offset = 0.0;
        topWidth = c.width;
    }
    const double s = lists.scale;
    const double x = c.originX, z = c.originZ, w = c.width, h = c.height;
    double cx[4] = {x / s, (x + offset) / s, (x + offset + topWidth) / s, (x + w) / s};
    const std::vector<double> layerTopsNow = layerTops(ctx);
    const double bottomY = snapToLayerTop(layerTopsNow, z / s);
    const double topY = snapToLayerTop(layerTopsNow, (z + h) / s);
    double cy[4] = {bottomY, topY, topY, bottomY};
    // The 2k + 2 outline points of the domain get their x only at domain set-up (0 until
    // then), so a corner never takes one of them: a conductor corner at x = 0 on a layer top
    // would otherwise join the domain's side wall.
    const int outline = 2 * static_cast<int>(ctx.layerThickness.size()) + 2;
    int p[4];
    for (int i = 0; i < 4; ++i) p[i] = sfemSetPoint(lists, cx[i], cy[i], marker, outline);
    const int sides[4][2] = {{0, 1}, {3, 2}, {1, 2}, {0, 3}};  // left, right, top, bottom
    for (const auto& side : sides)
        if (p[side[0]] != p[side[1]]) sfemSetSegment(lists, p[side[0]], p[side[1]], marker);
    lists.growBounds(x / s, z / s);
    lists.growBounds((x + w) / s, (z + h) / s);

    double midX = (x + offset / 2.0 + (w + topWidth) / 4.0) / s;
    // Corners of the part of the conductor between two heights: its sides may slope.
    auto addPart = [&](double lo, double hi, double holeY, bool outlined) {
        lists.holes.push_back({midX, holeY, 1});
        if (!outlined) return;
        auto along = [&](double a, double b, double y) {
            return topY > bottomY ? a + (b - a) * (y - bottomY) / (topY - bottomY) : a;
        };
        ConductorOutline o{};
        const double px[4] = {along(cx[0], cx[1], lo), along(cx[0], cx[1], hi),
                              along(cx[3], cx[2], hi), along(cx[3], cx[2], lo)};
        const double py[4] = {lo, hi, hi, lo};
        for (int i = 0; i < 4; ++i) {
            o.x[i] = px[i];
            o.y[i] = py[i];
        }
        o.holeX = midX;
        o.holeY = holeY;
        lists.outlines.push_back(o);
    };
    double bottom = bottomY, top = topY;
    int span = sfemLayerSpan(ctx, bottom, top);
    if (span > 1) {
        // Each layer part gets its hole and its outline, so that the size test grades the
        // elements beside every part as it does beside a conductor within one layer.
        std::vector<double> tops = layerTops(ctx);
        double layerBottom = ctx.lists.points.empty() ? 0.0 : ctx.lists.points[0].y;
        for (size_t j = 0; j < tops.size(); ++j) {
            double lo = std::max(bottom, layerBottom), hi = std::min(top, tops[j]);
            // A sliver in a layer (a bottom just below an interface) would set the element size
            // of the whole mesh; it keeps its hole, the conductor's larger parts their outlines.
            if (hi > lo) addPart(lo, hi, (lo + hi) / 2.0, hi - lo >= kSliverPart * (top - bottom));
            layerBottom = tops[j];
        }
        return 0;
    }
    addPart(bottomY, topY, (z + h / 2.0) / s, true);
    return 0;
}

std::vector<SfemFilmJoin> sfemFilmJoins(const std::vector<double>& thick, double width,
                                        double xmin, double xmax) {
    const double centre = (xmin + xmax) / 2.0;
    std::vector<SfemFilmJoin> joins;
    const int k = static_cast<int>(thick.size());
    if (k < 2 || !(width > 0.0)) return joins;
    auto thin = [&](int j) { return j >= 0 && j < k && thick[j] * kFilmWidthRatio < width; };
    for (int j = 0; j < k; ++j) {
        // Two thin layers side by side keep the full mesh.
        if (!thin(j) || thin(j - 1) || thin(j + 1)) continue;
        const bool up = j + 1 < k && (j == 0 || thick[j + 1] >= thick[j - 1]);
        // The film stays as it is under and beside the conductors, over a width its mesh can
        // hold; beyond, where little field is left, it joins its thicker neighbour. As it
        // thins its reach shrinks with it, so C goes over to that of the stack without it.
        const double half = thick[j] * kThinLayerCells / 2.0;
        joins.push_back({j, up ? j + 1 : j - 1, std::min(centre - half, xmin),
                         std::max(centre + half, xmax)});
    }
    return joins;
}

void sfemJoinThinLayers(SfemMeshContext& ctx) {
    GeometryLists& lists = ctx.lists;
    const int k = static_cast<int>(ctx.layerThickness.size());
    const int outline = 2 * k + 2;
    if (k < 2 || static_cast<int>(lists.points.size()) < outline) return;
    const double left = lists.points[2 * k + 1].x, width = lists.points[1].x - left;
    if (!(width > 0.0) || !(lists.xmax >= lists.xmin)) return;
    // Layer j runs from point j + 1 to point j + 2 of the right-hand column.
    std::vector<double> thick(k);
    for (int j = 0; j < k; ++j) thick[j] = lists.points[j + 2].y - lists.points[j + 1].y;
    for (const SfemFilmJoin& film : sfemFilmJoins(thick, width, lists.xmin, lists.xmax)) {
        const int j = film.layer;
        const bool up = film.into > j;
        const double x0 = film.x0, x1 = film.x1;
        const double yJoin = lists.points[(up ? j + 2 : j + 1)].y;
        const double yOther = lists.points[(up ? j + 1 : j + 2)].y;
        const int a = up ? j + 2 : j + 1, b = 2 * k + 1 - (up ? j : j - 1);
        auto& segs = lists.segments;
        segs.erase(std::remove_if(segs.begin(), segs.end(),
                                  [&](const GeomSegment& s) {
                                      return s.marker == 0 &&
                                             ((s.a == a && s.b == b) || (s.a == b && s.b == a));
                                  }),
                   segs.end());
        const int p0 = sfemSetPoint(lists, x0, yJoin, 0, outline);
        const int p1 = sfemSetPoint(lists, x1, yJoin, 0, outline);
        const int q0 = sfemSetPoint(lists, x0, yOther, 0, outline);
        const int q1 = sfemSetPoint(lists, x1, yOther, 0, outline);
        sfemSetSegment(lists, p0, p1, 0);
        sfemSetSegment(lists, p0, q0, 0);
        sfemSetSegment(lists, p1, q1, 0);
        for (RegionSeed& seed : lists.seeds)
            if (seed.region == j + 1) {
                seed.x = x0 + thick[j] / 2.0;
                seed.y = (yJoin + yOther) / 2.0;
            }
    }
}

int sfemSetupDomain(SfemMeshContext& ctx) {
    GeometryLists& lists = ctx.lists;
    ctx.state.conductorCount = lists.conductorsAdded;
    int d = static_cast<int>(ctx.layerThickness.size());
    if (static_cast<int>(lists.points.size()) < 2 * d + 2 || ctx.settings == nullptr)
        return kGeometryInconsistent;
    // Over an open stack the top stands kSfemOpenTopHeights times the conductors' top over the
    // back plane when they reach above the stack.
    if (ctx.openTop && lists.ymax >= lists.ymin && lists.ymax < 1e29) {
        const double top = kSfemOpenTopHeights * lists.ymax;
        if (top > lists.points[d + 1].y && d > 0) {
            ctx.layerThickness.back() += (top - lists.points[d + 1].y) * lists.scale;
            for (int j : {d + 1, d + 2}) lists.points[j].y = top;
        }
    }
    double H = lists.points[d + 1].y;
    double right = std::max(lists.xmax + 5.0 * H, ctx.settings->SFEMRGTBDRYDIM);
    double left = std::min(ctx.settings->SFEMLFTBDRYDIM, lists.xmin - 5.0 * H);
    // With no plane and every side open, the conductors alone hold the field: their pair's
    // field falls off as a dipole's, so the sides stand off by many times their extent, not
    // by the stack's height (five heights left a pair's C 6 % low).
    const int kinds[4] = {lists.segments[0].marker, lists.segments[1].marker,
                          lists.segments[d + 1].marker, lists.segments[2 * d + 1].marker};
    const double extent = std::max(lists.xmax - lists.xmin, lists.ymax - lists.ymin);
    bool open = false;
    if (std::none_of(kinds, kinds + 4, [](int k) { return k == kMarkerGround; }) && extent > 0 &&
        extent < 1e29) {
        const double reach = kOpenDomainReach * extent;
        right = std::max(right, lists.xmax + reach);
        left = std::min(left, lists.xmin - reach);
        for (int j : {0, 1}) lists.points[j].y = std::min(lists.points[j].y, lists.ymin - reach);
        for (int j : {d + 1, d + 2})
            lists.points[j].y = std::max(lists.points[j].y, lists.ymax + reach);
        open = true;
    }
    for (int j = 1; j <= d; ++j) lists.points[j].x = right;
    for (int j = d + 2; j <= 2 * d + 1; ++j) lists.points[j].x = left;
    for (RegionSeed& seed : lists.seeds)
        if (seed.region <= d) seed.x = lists.xmax + 5.0 * H;
    lists.points[0].x = open ? left : lists.xmin - 5.0 * H;
    lists.points[d + 1].x = open ? right : lists.xmax + 5.0 * H;
    if (ctx.state.materialCount > 1) sfemJoinThinLayers(ctx);
    if (std::getenv("FEM_MESH_DATA") != nullptr)
        return writeTrianglePoly(ctx.settings->rlgcfile, nullptr, &lists);
    return 0;
}
