// The singular corners that the mesh is graded at, found from the mesher's input alone (any
// outline), and the grading test that refines towards them.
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

// A grounded square window (marker 1) from (-2, -2) to (2, 2) and one conductor outline
// (marker 3) with a hole at `hole`; extra holds further outlines with their markers.
struct Outline {
    std::vector<Xy> points;
    int marker;
    bool hole;  // a conductor: its inside is not meshed
    Xy inside;
};

TriangleIo inputOf(const std::vector<Outline>& outlines, int windowMarker = 1) {
    TriangleIo in;
    auto chain = [&](const std::vector<Xy>& points, int marker) {
        const int first = in.numberOfPoints;
        for (const Xy& p : points) {
            in.pointList.insert(in.pointList.end(), {p.x, p.y});
            in.pointMarkerList.push_back(marker);
            ++in.numberOfPoints;
        }
        for (int i = 0; i < static_cast<int>(points.size()); ++i) {
            in.segmentList.insert(in.segmentList.end(),
                                  {first + i, first + (i + 1) % static_cast<int>(points.size())});
            in.segmentMarkerList.push_back(marker);
            ++in.numberOfSegments;
        }
    };
    chain({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, windowMarker);
    for (const Outline& o : outlines) {
        chain(o.points, o.marker);
        if (o.hole) {
            in.holeList.insert(in.holeList.end(), {o.inside.x, o.inside.y});
            ++in.numberOfHoles;
        }
    }
    return in;
}

const MeshCorner* cornerAt(const std::vector<MeshCorner>& corners, double x, double y) {
    for (const MeshCorner& k : corners)
        if (std::fabs(k.x - x) < 1e-12 && std::fabs(k.y - y) < 1e-12) return &k;
    return nullptr;
}

struct ExpectedCorner {
    double x, y;
    double degrees;  // domain angle; 0: not a singular corner
};

struct CornerCase {
    const char* name;
    std::vector<Outline> outlines;
    std::vector<ExpectedCorner> expected;
};

void PrintTo(const CornerCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<CornerCase> cornerCases() {
    // A five-sided roof: walls meet it at 101.3 degrees inside, its apex is 157.4 degrees
    // inside (202.6 outside). A box whose top bends by 5.7 degrees at its middle keeps that
    // bend (185.7 outside) out: a fine polygonal arc is no corner.
    const double slope = std::atan2(0.2, 1.0) * 180 / M_PI;
    const double bend = std::atan2(0.05, 1.0) * 180 / M_PI;
    return {
        {"Box",
         {{{{-0.5, -0.1}, {0.5, -0.1}, {0.5, 0.1}, {-0.5, 0.1}}, 3, true, {0, 0}}},
         {{-0.5, -0.1, 270}, {0.5, -0.1, 270}, {0.5, 0.1, 270}, {-0.5, 0.1, 270}}},
        {"Roof",
         {{{{-1, 0}, {1, 0}, {1, 0.1}, {0, 0.3}, {-1, 0.1}}, 3, true, {0, 0.1}}},
         {{-1, 0, 270},
          {1, 0, 270},
          {1, 0.1, 270 - slope},
          {0, 0.3, 180 + 2 * slope},
          {-1, 0.1, 270 - slope}}},
        {"BentTop",
         {{{{-1, 0}, {1, 0}, {1, 0.1}, {0, 0.15}, {-1, 0.1}}, 3, true, {0, 0.05}}},
         {{-1, 0, 270}, {1, 0, 270}, {1, 0.1, 270 - bend}, {0, 0.15, 0}, {-1, 0.1, 270 - bend}}},
        // An L: its inner corner is concave (90 degrees of domain), not singular; a point on a
        // straight side is no corner either.
        {"LShape",
         {{{{0, 0}, {1, 0}, {1, 0.5}, {0.5, 0.5}, {0.5, 1}, {0, 1}, {0, 0.5}},
           3,
           true,
           {0.25, 0.25}}},
         {{0, 0, 270},
          {1, 0, 270},
          {1, 0.5, 270},
          {0.5, 0.5, 0},
          {0.5, 1, 270},
          {0, 1, 270},
          {0, 0.5, 0}}},
        // A strip standing on the grounded bottom: its feet see 90 degrees of domain.
        {"OnTheGround",
         {{{{-0.5, -2}, {0.5, -2}, {0.5, -1.9}, {-0.5, -1.9}}, 3, true, {0, -1.95}}},
         {{-0.5, -1.9, 270}, {0.5, -1.9, 270}}},
        // A dielectric block (interface marker 0, meshed inside) has no singular corner.
        {"DielectricBlock",
         {{{{-0.5, -0.1}, {0.5, -0.1}, {0.5, 0.1}, {-0.5, 0.1}}, 0, false, {0, 0}}},
         {{-0.5, -0.1, 0}, {0.5, 0.1, 0}}},
    };
}

class SingularCorners : public testing::TestWithParam<CornerCase> {};

TEST_P(SingularCorners, AreTheConvexCornersOfConductorsByTheirAngle) {
    const CornerCase& c = GetParam();
    const std::vector<MeshCorner> corners = findSingularCorners(inputOf(c.outlines));
    int singular = 0;
    for (const ExpectedCorner& e : c.expected) {
        const MeshCorner* k = cornerAt(corners, e.x, e.y);
        if (e.degrees == 0) {
            EXPECT_EQ(k, nullptr) << c.name << " " << e.x << " " << e.y;
            continue;
        }
        ++singular;
        ASSERT_NE(k, nullptr) << c.name << " " << e.x << " " << e.y;
        EXPECT_NEAR(k->angle * 180 / M_PI, e.degrees, 1e-9) << c.name << " " << e.x;
    }
    // Nothing else: the window's own corners see 90 degrees.
    EXPECT_EQ(static_cast<int>(corners.size()), singular) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Outlines, SingularCorners, testing::ValuesIn(cornerCases()),
                         [](const testing::TestParamInfo<CornerCase>& info) {
                             return std::string(info.param.name);
                         });

// Each corner knows how far the field reaches: the nearest boundary of another conductor or of
// the ground, not its own outline; and its shortest edge.
TEST(SingularCorners, ReachTheNearestOtherConductorOrGround) {
    const Outline left{
        {{-1.9, -0.05}, {-1.4, -0.05}, {-1.4, 0.05}, {-1.9, 0.05}}, 3, true, {-1.65, 0}};
    const Outline right{{{0.2, -0.05}, {0.7, -0.05}, {0.7, 0.05}, {0.2, 0.05}}, 4, true, {0.45, 0}};
    const std::vector<MeshCorner> corners = findSingularCorners(inputOf({left, right}));
    ASSERT_EQ(corners.size(), 8u);
    const MeshCorner* facing = cornerAt(corners, 0.2, 0.05);
    const MeshCorner* outer = cornerAt(corners, -1.9, 0.05);
    ASSERT_NE(facing, nullptr);
    ASSERT_NE(outer, nullptr);
    EXPECT_NEAR(facing->reach, 1.6, 1e-12);  // across the gap
    EXPECT_NEAR(outer->reach, 0.1, 1e-12);   // to the grounded window's left side
    EXPECT_NEAR(outer->edge, 0.1, 1e-12);    // the strip's thickness
    // A natural (marker 2) window is no conductor: the far corner reaches the other strip.
    const std::vector<MeshCorner> open = findSingularCorners(inputOf({left, right}, 2));
    const MeshCorner* far = cornerAt(open, -1.9, 0.05);
    ASSERT_NE(far, nullptr);
    EXPECT_NEAR(far->reach, 2.1, 1e-12);
}

// Longest admissible equilateral edge with its centre at distance r right of the corner.
double admissibleEdge(const std::vector<MeshCorner>& corners, double meshFact, double r) {
    double lo = 0.0, hi = 10.0;
    for (int i = 0; i < 100; ++i) {
        const double L = (lo + hi) / 2;
        const double h = L * std::sqrt(3.0) / 2;
        const double p1[2] = {r - L / 2, -h / 3}, p2[2] = {r + L / 2, -h / 3},
                     p3[2] = {r, 2 * h / 3};
        (sfemCornerTest(corners, meshFact, p1, p2, p3) ? hi : lo) = L;
    }
    return lo;
}

TEST(CornerTest, EdgesGrowAwayFromTheCornerAndWithTheCubeRootOfTheFactor) {
    MeshCorner k;
    k.angle = 1.5 * M_PI;
    k.edge = 0.01;
    k.reach = 1.0;
    const std::vector<MeshCorner> corners{k};
    double previous = 0;
    for (double r : {0.01, 0.1, 0.5, 2.0, 8.0}) {
        const double one = admissibleEdge(corners, 1.0, r);
        EXPECT_GT(one, previous) << r;
        previous = one;
        EXPECT_NEAR(admissibleEdge(corners, 8.0, r) / one, 2.0, 1e-6) << r;
        EXPECT_NEAR(admissibleEdge(corners, 1.0 / 64, r) / one, 0.25, 1e-6) << r;
    }
    // Near the corner the edge grows more slowly than the distance, beyond its reach in
    // proportion: from r = 2 to r = 8 four times.
    EXPECT_NEAR(admissibleEdge(corners, 1.0, 8.0) / admissibleEdge(corners, 1.0, 2.0), 4.0, 0.05);
    EXPECT_GT(admissibleEdge(corners, 1.0, 0.01) / admissibleEdge(corners, 1.0, 0.1), 0.1 * 1.2);
    const double p1[2] = {0, 0}, p2[2] = {5, 0}, p3[2] = {0, 5};
    EXPECT_FALSE(sfemCornerTest({}, 1.0, p1, p2, p3));
}

// Longest edge (corners only) of the triangles of a six- or three-node triangulation that
// touch the point (x, y).
double longestCornerEdgeAt(const TriangleIo& out, double x, double y) {
    double longest = 0;
    const int nc = out.numberOfCorners;
    for (int t = 0; t < out.numberOfTriangles; ++t) {
        const int* v = &out.triangleList[static_cast<size_t>(t) * nc];
        bool touches = false;
        for (int c = 0; c < 3; ++c)
            touches |= std::fabs(out.pointList[2 * v[c]] - x) < 1e-9 &&
                       std::fabs(out.pointList[2 * v[c] + 1] - y) < 1e-9;
        if (!touches) continue;
        for (int c = 0; c < 3; ++c) {
            const int a = v[c], b = v[(c + 1) % 3];
            longest =
                std::max(longest, std::hypot(out.pointList[2 * a] - out.pointList[2 * b],
                                             out.pointList[2 * a + 1] - out.pointList[2 * b + 1]));
        }
    }
    return longest;
}

// Meshed with a grading factor, a polygon conductor is graded at its singular corners: the
// triangles at a corner of the bent box are smaller than those at the bend. Without one (a
// given SFEMGLMESHFACT keeps its mesh) the distance test alone treats the bend, one of the
// outline's first four points, like a corner.
TEST(CornerTest, MeshOfAPolygonIsFinerAtItsSingularCornersWhenGraded) {
    auto mesh = [](double gradeFact) {
        TriangleIo in =
            inputOf({{{{-1, 0}, {1, 0}, {1, 0.1}, {0, 0.15}, {-1, 0.1}}, 3, true, {0.5, 0.05}}});
        in.numberOfRegions = 1;
        in.regionList = {0, -1.5, 1, 0.001};
        TriangleIo out;
        EXPECT_EQ(mtriTriangulate(in, out, 1e20, "", "-pqjLuenzA", 1.0, gradeFact), 0);
        return out;
    };
    const TriangleIo graded = mesh(1.0), plain = mesh(0.0);
    const double bend = longestCornerEdgeAt(graded, 0, 0.15),
                 corner = longestCornerEdgeAt(graded, 1, 0.1);
    ASSERT_GT(bend, 0);
    ASSERT_GT(corner, 0);
    EXPECT_LT(corner, 0.5 * bend);
    const double plainBend = longestCornerEdgeAt(plain, 0, 0.15);
    const double plainCorner = longestCornerEdgeAt(plain, 1, 0.1);
    ASSERT_GT(plainCorner, 0);
    EXPECT_GT(plainCorner, 0.5 * plainBend) << plainCorner << " " << plainBend;
    EXPECT_LT(corner, 0.25 * plainCorner);
}

// The default mesh (no factor) against the mesh of factor 1 on the coupled microstrip: six-node
// elements, and no finer far from the strips (at the window's top corners), where a
// three-node mesh of the same accuracy would have to be.
TEST(DefaultMesh, HasSixNodeElementsAndIsNoFinerFarFromTheStrips) {
    auto meshed = [](double factor) {
        MeshCase m;
        EXPECT_EQ(m.read(coupledMicrostrip()), 0);
        m.settings.SFEMGLMESHFACT = factor;
        EXPECT_EQ(sfemMesh(m.ctx, nullptr), 0);
        return m.ctx.state.topology.triangulation;
    };
    const TriangleIo byDefault = meshed(0.0), one = meshed(1.0);
    EXPECT_EQ(byDefault.numberOfCorners, 6);
    EXPECT_EQ(one.numberOfCorners, 3);
    for (const double x : {-10.0, 10.0}) {
        const double farDefault = longestCornerEdgeAt(byDefault, x, 10);
        const double farOne = longestCornerEdgeAt(one, x, 10);
        ASSERT_GT(farOne, 0) << x;
        EXPECT_GE(farDefault, farOne) << x;
    }
}

}  // namespace
