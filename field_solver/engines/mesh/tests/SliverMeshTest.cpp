// A conductor a few hundredths of a micrometre thick under a dielectric block whose edge runs
// along, across or just beside its nearly flat slanted side: the mesher's own input, meshed as
// the default mesh meshes it.
#include "MeshFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace {

struct Xy {
    double x, y;
};

// The strip in domain units (the stack road's scale of about 2 mm): 0.19 wide at its foot,
// sides 0.0186 long that rise by kThick, 0.0244 um at that scale, 0.034 degrees.
constexpr double kThick = 1.14e-5;
constexpr double kFoot = 0.0955, kTop = 0.077;

std::vector<Xy> strip() {
    return {{-kFoot, 0}, {kFoot, 0}, {kTop, kThick}, {-kTop, kThick}};
}

struct SliverCase {
    const char* name;
    std::vector<Xy> block;  // interface marker 0, a region of its own
    bool mirror;
};

void PrintTo(const SliverCase& c, std::ostream* os) {
    *os << c.name << (c.mirror ? " mirrored" : "");
}

// A grounded bottom at -0.5, open sides and top at +-1 and 1, the strip (marker 3) with its
// hole and outline, and the block; the block is a region of its own.
TriangleIo sliverInput(const SliverCase& c) {
    const double sign = c.mirror ? -1.0 : 1.0;
    TriangleIo in;
    // A closed chain whose first segment takes `firstMarker`, the others `marker`.
    auto chain = [&](const std::vector<Xy>& points, int firstMarker, int marker) {
        const int first = in.numberOfPoints, n = static_cast<int>(points.size());
        for (int i = 0; i < n; ++i) {
            in.pointList.insert(in.pointList.end(), {sign * points[i].x, points[i].y});
            in.pointMarkerList.push_back(i < 2 ? firstMarker : marker);
            in.segmentList.insert(in.segmentList.end(), {first + i, first + (i + 1) % n});
            in.segmentMarkerList.push_back(i == 0 ? firstMarker : marker);
        }
        in.numberOfPoints += n;
        in.numberOfSegments += n;
    };
    chain({{-1, -0.5}, {1, -0.5}, {1, 1}, {-1, 1}}, kMarkerGround, kMarkerNeumann);
    chain(strip(), 3, 3);
    chain(c.block, kMarkerInterface, kMarkerInterface);
    in.holeList = {0.0, kThick / 2};
    in.numberOfHoles = 1;
    const Xy inBlock{sign * (c.block[0].x + c.block[2].x) / 2, (c.block[0].y + c.block[2].y) / 2};
    in.regionList = {-0.9, 0.5, 1, 0.001, inBlock.x, inBlock.y, 2, 0.001};
    in.numberOfRegions = 2;
    in.outlineFlag = 1;
    in.outlineCount = 1;
    for (const Xy& p : strip()) in.outlines.insert(in.outlines.end(), {sign * p.x, p.y});
    in.outlineHoles = {0.0, kThick / 2};
    return in;
}

std::vector<SliverCase> sliverCases() {
    const double left = 0.06;  // over the strip's top, short of its slanted side
    auto block = [&](double x0, double y0, double x1, double y1) {
        return std::vector<Xy>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    };
    std::vector<SliverCase> cases = {
        // The kept case: the block's foot on the strip's, its side through the strip.
        {"FootOnTheStripsFoot", block(left, 0, 0.5, 0.5), false},
        {"FootOneNanometreUp", block(left, 4.7e-7, 0.5, 0.5), false},
        {"FootOneNanometreDown", block(left, -4.7e-7, 0.5, 0.5), false},
        // Above: the block's foot along the strip's top leaves the layer a 0.034 degree wedge
        // under it beside the slanted side.
        {"FootOnTheStripsTop", block(left, kThick, 0.5, 0.5), false},
        {"FootJustBelowTheTop", block(left, kThick - 4.7e-7, 0.5, 0.5), false},
        // Beside: the block's side through the slanted side a nanometre from its foot.
        {"SideThroughTheSlantedSide", block(kFoot - 4.7e-7, -0.1, 0.5, 0.5), false},
        // Below: the block's top through the strip.
        {"TopThroughTheStrip", block(left, -0.2, 0.5, kThick / 2), false},
    };
    const size_t plain = cases.size();
    for (size_t i = 0; i < plain; ++i) cases.push_back({cases[i].name, cases[i].block, true});
    return cases;
}

bool insideStrip(double x, double y, double sign) {
    const std::vector<Xy> s = strip();
    bool in = false;
    for (size_t i = 0, j = s.size() - 1; i < s.size(); j = i++) {
        const double xi = sign * s[i].x, yi = s[i].y, xj = sign * s[j].x, yj = s[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

class SliverMesh : public testing::TestWithParam<SliverCase> {};

// The default mesh's switches and factors (six-node elements, grading at the corners).
TEST_P(SliverMesh, MeshesTheDomainAroundTheStripWithTrianglesTheAssemblyTakes) {
    const SliverCase& c = GetParam();
    TriangleIo in = sliverInput(c), out;
    ASSERT_EQ(mtriTriangulate(in, out, 1.0, "", "-pqjLuenzAo2", 8.0, 2.0, kPointIdentity), 0);
    ASSERT_GT(out.numberOfTriangles, 0);
    // A runaway refinement at the wedge made half a million points before it failed.
    EXPECT_LT(out.numberOfPoints, 200000);
    const double sign = c.mirror ? -1.0 : 1.0;
    double smallest = HUGE_VAL;
    int insideTheStrip = 0;
    for (int t = 0; t < out.numberOfTriangles; ++t) {
        const int* k = &out.triangleList[t * out.numberOfCorners];
        const double* p[3] = {&out.pointList[2 * k[0]], &out.pointList[2 * k[1]],
                              &out.pointList[2 * k[2]]};
        // The element area as the mesh records compute it, from the absolute coordinates.
        const double area = ((p[0][0] * p[1][1] + p[1][0] * p[2][1] + p[2][0] * p[0][1]) -
                             (p[0][1] * p[1][0] + p[1][1] * p[2][0] + p[2][1] * p[0][0])) /
                            2.0;
        smallest = std::min(smallest, std::fabs(area));
        const double cx = (p[0][0] + p[1][0] + p[2][0]) / 3, cy = (p[0][1] + p[1][1] + p[2][1]) / 3;
        if (insideStrip(cx, cy, sign)) ++insideTheStrip;
    }
    // The assembly refuses an area below 1e-20 ("Invalid mesh encountered"); the rounding of
    // the formula at these coordinates is about 1e-17, and the slivers came out at 0.
    EXPECT_GT(smallest, 1e-15);
    EXPECT_EQ(insideTheStrip, 0) << "the strip's inside is meshed";
    // Every corner of the strip is a node of its conductor, and so is every node on its sides.
    for (const Xy& corner : strip()) {
        bool found = false;
        for (int i = 0; i < out.numberOfPoints && !found; ++i)
            found = out.pointList[2 * i] == sign * corner.x &&
                    out.pointList[2 * i + 1] == corner.y && out.pointMarkerList[i] == 3;
        EXPECT_TRUE(found) << corner.x << " " << corner.y;
    }
    for (int i = 0; i < out.numberOfPoints; ++i) {
        const double x = sign * out.pointList[2 * i], y = out.pointList[2 * i + 1];
        const double side = std::fabs(x) <= kTop
                                ? (y == 0 || y == kThick ? 0 : 1)
                                : std::fabs(y - kThick * (kFoot - std::fabs(x)) / (kFoot - kTop));
        if (std::fabs(x) <= kFoot && y >= 0 && y <= kThick && side < 1e-12) {
            EXPECT_EQ(out.pointMarkerList[i], 3) << x << " " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SliverMesh, testing::ValuesIn(sliverCases()),
                         [](const testing::TestParamInfo<SliverCase>& info) {
                             return std::string(info.param.name) +
                                    (info.param.mirror ? "Mirrored" : "");
                         });

}  // namespace
