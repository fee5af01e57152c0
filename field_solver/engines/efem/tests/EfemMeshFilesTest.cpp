/*
 * Covers both sides of the mesher. Before it, points and segments are cleaned in place until
 * segments meet only at shared points: crossings are split, overlaps are cut and existing points
 * are reused. After it, a triangulation is written as a mesh file, and environment variables add
 * further dump files. The cleanup cases pass small hand-made drawings, while the file cases share
 * one square of two triangles and compare the output with stored files.
 */
#include "EfemFixture.h"
#include "EfemMeshFiles.h"

#include <algorithm>
#include <set>

namespace {

// The height is the same for all points, as the cleanup cases work in the plane. The value is what
// a new crossing point gets by interpolation.
EfemNode point(double x, double y, double value) {
    EfemNode n;
    n.x = x;
    n.y = y;
    n.z = 1.0;
    n.value = value;
    return n;
}

// Segments as sorted point pairs, to compare whatever their order and direction.
std::set<std::pair<int, int>> pairsOf(const std::vector<EfemSegmentPair>& segments) {
    // A set also swallows repeated segments, so a case that must rule them out has to check the
    // size of the vector as well.
    std::set<std::pair<int, int>> pairs;
    for (const auto& s : segments)
        pairs.insert({std::min(s.first, s.second), std::max(s.first, s.second)});
    return pairs;
}

TEST(EfemMeshCleanup, CrossingInAnXGivesFourSegmentsAtTheSmallerValue) {
    // A(0,0) 1 to B(4,4) 3 and E(0,4) 2 to F(4,0) 6 cross at X(2,2), halfway along both:
    // 1 + (3 - 1) / 2 = 2 along AB, 2 + (6 - 2) / 2 = 4 along EF; X takes 2.
    std::vector<EfemNode> points{point(0, 0, 1), point(4, 4, 3), point(0, 4, 2), point(4, 0, 6)};
    std::vector<EfemSegmentPair> segments{{0, 1}, {2, 3}};
    efemCleanMeshInput(points, segments);
    // The crossing is appended as point 4 and the first four keep their indices, so segments that
    // name them stay valid.
    ASSERT_EQ(points.size(), 5u);
    EXPECT_NEAR(points[4].x, 2.0, 1e-12);
    EXPECT_NEAR(points[4].y, 2.0, 1e-12);
    EXPECT_NEAR(points[4].value, 2.0, 1e-12);
    EXPECT_EQ(pairsOf(segments), (std::set<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    EXPECT_EQ(segments.size(), 4u);
}

TEST(EfemMeshCleanup, CrossingAtAnExistingPointReusesIt) {
    std::vector<EfemNode> points{point(0, 0, 1), point(4, 4, 1), point(0, 4, 1), point(4, 0, 1),
                                 point(2 + 1e-9, 2, 1)};
    std::vector<EfemSegmentPair> segments{{0, 1}, {2, 3}};
    efemCleanMeshInput(points, segments);
    // The crossing (2,2) falls 1e-9 from point 4, so that point is used and no sixth one appears.
    // Two points so close would leave a gap or a sliver between segments.
    EXPECT_EQ(points.size(), 5u);
    EXPECT_EQ(pairsOf(segments), (std::set<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
}

TEST(EfemMeshCleanup, EndInTheMiddleOfASegmentSplitsIt) {
    // T: E(2,0)-F(2,3) ends on A(0,0)-B(4,0).
    std::vector<EfemNode> points{point(0, 0, 1), point(4, 0, 1), point(2, 0, 1), point(2, 3, 1)};
    std::vector<EfemSegmentPair> segments{{0, 1}, {2, 3}};
    efemCleanMeshInput(points, segments);
    EXPECT_EQ(points.size(), 4u);
    // Only A-B is cut, at point 2; E-F merely ends there and stays whole.
    EXPECT_EQ(pairsOf(segments), (std::set<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 3}}));
}

TEST(EfemMeshCleanup, CollinearOverlapIsSplitAtBothInnerEnds) {
    // A(0,0)-B(3,0) and E(1,0)-F(5,0): A-E, E-B and B-F.
    std::vector<EfemNode> points{point(0, 0, 1), point(3, 0, 1), point(1, 0, 1), point(5, 0, 1)};
    std::vector<EfemSegmentPair> segments{{0, 1}, {2, 3}};
    efemCleanMeshInput(points, segments);
    // Compared as a plain vector, so the order and direction of the pieces count here. The shared
    // stretch E-B appears once, as 2-1.
    EXPECT_EQ(segments, (std::vector<EfemSegmentPair>{{0, 2}, {1, 3}, {2, 1}}));
}

TEST(EfemMeshCleanup, SegmentInsideAnotherLeavesThreePieces) {
    // E(1,0)-F(2,0) inside A(0,0)-B(5,0).
    std::vector<EfemNode> points{point(0, 0, 1), point(5, 0, 1), point(1, 0, 1), point(2, 0, 1)};
    std::vector<EfemSegmentPair> segments{{0, 1}, {2, 3}};
    efemCleanMeshInput(points, segments);
    // E-F survives as the middle piece, and the long segment must not leave a second copy of it.
    EXPECT_EQ(pairsOf(segments), (std::set<std::pair<int, int>>{{0, 2}, {2, 3}, {1, 3}}));
}

TEST(EfemMeshCleanup, TablesGrowPastTwiceTheInputPoints) {
    // Five horizontal and five vertical lines: 20 points, 10 segments, 25 crossings. The
    // result, 45 points and 60 segments, is more than twice the input points.
    std::vector<EfemNode> points;
    std::vector<EfemSegmentPair> segments;
    for (int k = 0; k < 5; ++k) {
        // The index of the first of the four points added in this round; the two segments name
        // their ends relative to it.
        const int h = static_cast<int>(points.size());
        // Lines run from -1 to 5 while the crossings lie at 0 to 4, so no crossing falls on an end
        // and each of them needs a new point.
        points.push_back(point(-1, k, 1));
        points.push_back(point(5, k, 1));
        points.push_back(point(k, -1, 1));
        points.push_back(point(k, 5, 1));
        segments.emplace_back(h, h + 1);
        segments.emplace_back(h + 2, h + 3);
    }
    efemCleanMeshInput(points, segments);
    EXPECT_EQ(points.size(), 45u);
    // Five crossings cut a line into six pieces, and ten lines give 60.
    EXPECT_EQ(segments.size(), 60u);
    EXPECT_EQ(pairsOf(segments).size(), 60u);
}

TEST(EfemMeshCleanup, GeometricTests) {
    EXPECT_TRUE(efemCollinear({0, 0}, {2, 0}, {5, 1e-6}));
    EXPECT_FALSE(efemCollinear({0, 0}, {2, 0}, {5, 1e-3}));
    // Left is meant as seen when going from the first point to the second.
    EXPECT_TRUE(efemLeftOf({0, 0}, {2, 0}, {1, 1}));
    EXPECT_FALSE(efemLeftOf({0, 0}, {2, 0}, {1, -1}));
    // The ends count as between. With all x equal the answer has to come from y, as the pair of
    // vertical cases checks.
    EXPECT_TRUE(Point2DBetween({0, 0}, {0, 2}, {0, 2}));
    EXPECT_FALSE(Point2DBetween({0, 0}, {0, 2}, {0, 2.1}));
    EXPECT_TRUE(Point2DBetween({0, 0}, {4, 0}, {1, 0}));
    EXPECT_EQ(failureOf([] {
                  // The ends are 1e-7 apart and count as one point, which gives no segment to be
                  // between, so the call is refused.
                  Point2DBetween({1, 1}, {1, 1 + 1e-7}, {1, 1});
              }),
              "Error: Points overlap in Point2DBetween!\n");
}

// Two triangles over the unit square, sharing the diagonal 0-2.
TriangleIo twoTriangles() {
    TriangleIo t;
    // Flat x, y pairs, so point p starts at position 2p.
    t.pointList = {0, 0, 1, 0, 1, 1, 0, 1};
    t.pointMarkerList = {1, 1, 1, 1};
    t.numberOfPoints = 4;
    t.triangleList = {0, 1, 2, 0, 2, 3};
    // Entry k is the triangle across the side opposite corner k, or -1 at the border. In triangle
    // 0 (0 1 2) the 1 stands at corner 1, whose opposite side is the diagonal 2-0.
    t.neighborList = {-1, 1, -1, -1, -1, 0};
    t.numberOfTriangles = 2;
    t.segmentList = {0, 1, 1, 2, 2, 3, 3, 0};
    t.segmentMarkerList = {1, 1, 1, 1};
    t.numberOfSegments = 4;
    t.edgeList = {1, 2, 2, 0, 0, 1, 2, 3, 3, 0};
    // Runs parallel to the edges; the one 0 marks the diagonal 2-0, which is the inner edge.
    t.edgeMarkerList = {1, 0, 1, 1, 1};
    t.numberOfEdges = 5;
    return t;
}

TEST(EfemMeshFiles, TwoTrianglesGiveFiveEdges) {
    ScratchDir dir;
    // Setting both variables explicitly keeps the result independent of the environment the tests
    // run in.
    ScopedEnv triangle("TRIANGLE_MESH_FILES", nullptr), host("ZORVIC_MESH_FILE", nullptr);
    const std::string mesh = dir.file("case.prism_mesh");
    ASSERT_EQ(mtriWriteMeshFiles(twoTriangles(), mesh), 0);
    EXPECT_EQ(readText(mesh), readText(EFEM_TEST_DATA "/two_triangles.prism_mesh"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("case.1.ele")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("case.mesh")));
}

TEST(EfemMeshFiles, DumpsAreWrittenWhenAsked) {
    ScratchDir dir;
    // An empty text and "0" still bring the dumps: it matters that the variable is there, not what
    // it says.
    ScopedEnv triangle("TRIANGLE_MESH_FILES", ""), host("ZORVIC_MESH_FILE", "0");
    ASSERT_EQ(mtriWriteMeshFiles(twoTriangles(), dir.file("case.prism_mesh")), 0);
    EXPECT_EQ(readText(dir.file("case.1.ele")), readText(EFEM_TEST_DATA "/two_triangles.1.ele"));
    EXPECT_EQ(readText(dir.file("case.mesh")), readText(EFEM_TEST_DATA "/two_triangles.mesh"));
    EXPECT_EQ(readText(dir.file("case.1.node")),
              "4 2 0 1\n0 0.000000 0.000000 1\n1 1.000000 0.000000 1\n"
              "2 1.000000 1.000000 1\n3 0.000000 1.000000 1\n");
    const std::string poly = readText(dir.file("case.1.poly"));
    // Looks for the segment part alone: four segments with one marker, their lines, and a closing
    // 0 for the number of holes.
    EXPECT_NE(poly.find("4 1\n0 0 1 1\n1 1 2 1\n2 2 3 1\n3 3 0 1\n0\n"), std::string::npos);
    EXPECT_EQ(readText(dir.file("case.1.edge")),
              "5 1\n0 1 2 1\n1 2 0 0\n2 0 1 1\n3 2 3 1\n4 3 0 1\n");
}

TEST(EfemMeshFiles, UnwritableMeshFileIsReported) {
    testing::internal::CaptureStdout();
    // The failure to open comes back as a status, with the message on standard output.
    const int status = mtriWriteMeshFiles(twoTriangles(), "/nonexistent/case.prism_mesh");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: [mtriMeshLib] Cannot open file /nonexistent/case.prism_mesh.\n");
    EXPECT_EQ(status, kOrlaExitStatusOne);
}

TEST(EfemMeshFiles, DumpNamesReplaceTheLastExtension) {
    EXPECT_EQ(efemDumpName("/a.b/case.prism_mesh", ".g"), "/a.b/case.g");
    // The dot in the directory name must not be taken for the start of an extension.
    EXPECT_EQ(efemDumpName("/a.b/case", ".g"), "/a.b/case.g");
    EXPECT_EQ(efemDumpName("x.y.z", ".g"), "x.y.g");
}

}  // namespace
