/*
 * Runs the whole way from a geometry file to the mesh, simulation and .g files. The texts that
 * follow directly from the input are compared with stored files, but the triangulation is checked
 * by its structure, so a different choice of triangles does not fail the test. The second case
 * checks that failures at different depths come back as a status and leave no simulation file.
 */
#include "EfemFixture.h"
#include "EfemPreprocess.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

namespace {

struct MeshFileShape {
    // The counts start at -1 so that a file that cannot be opened is not mistaken for an empty
    // mesh.
    int points = -1, triangles = -1, edges = -1, boundaryEdges = 0;
    bool consistent = true;
};

// Reads a mesh file back and checks that every number it holds points where it should.
MeshFileShape readMeshFile(const std::string& path) {
    MeshFileShape shape;
    std::ifstream in(path);
    in >> shape.points;
    // The coordinates are read only to get past them to the triangle count.
    for (int p = 0; p < shape.points; ++p) {
        double x, y;
        in >> x >> y;
    }
    in >> shape.triangles;
    std::vector<int> edgeUse;
    // A row is three point indices followed by three edge indices. The max keeps a count of -1
    // from turning into a huge size.
    std::vector<std::array<int, 6>> triangles(static_cast<size_t>(std::max(shape.triangles, 0)));
    for (auto& t : triangles)
        for (int& v : t) in >> v;
    in >> shape.edges;
    for (int e = 0; e < shape.edges; ++e) {
        int a, b, kind;
        in >> a >> b >> kind;
        if (kind == -1) ++shape.boundaryEdges;
        shape.consistent = shape.consistent && a >= 0 && a < shape.points && b >= 0 &&
                           b < shape.points && (kind == -1 || kind == 0);
    }
    // Sized only now because the file gives the triangles first and the edge count after them.
    edgeUse.assign(static_cast<size_t>(std::max(shape.edges, 0)), 0);
    for (const auto& t : triangles)
        for (int k = 0; k < 6; ++k) {
            const int limit = k < 3 ? shape.points : shape.edges;
            shape.consistent = shape.consistent && t[k] >= 0 && t[k] < limit;
            // The range is tested again before counting, so a bad index marks the mesh as
            // inconsistent and does not write outside the vector.
            if (k >= 3 && t[k] >= 0 && t[k] < shape.edges) ++edgeUse[static_cast<size_t>(t[k])];
        }
    // Every edge belongs to one triangle (boundary) or two (inner).
    for (int use : edgeUse) shape.consistent = shape.consistent && (use == 1 || use == 2);
    // Also needs something after the last number, such as a line feed: a file that stops right at
    // a digit sets the end-of-file state and counts as cut short.
    shape.consistent = shape.consistent && in.good();
    return shape;
}

TEST(EfemPreprocess, SmallCaseGivesTheHandBuiltFiles) {
    ScratchDir dir;
    ScopedEnv triangle("TRIANGLE_MESH_FILES", nullptr), host("ZORVIC_MESH_FILE", nullptr);
    const std::string geo = dir.file("case.geo");
    // The input is copied to the scratch directory so that the files written next to it do not end
    // up among the test data.
    std::filesystem::copy_file(EFEM_TEST_DATA "/two_conductors.geo", geo);
    double unit = 0.0;
    testing::internal::CaptureStdout();
    const int status =
        efemPreprocess(geo, dir.file("case.prism_mesh"), dir.file("case.sim"), 1.0, &unit);
    // A good run prints nothing, so a warning is a failure here too.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(unit, 1e-6);
    EXPECT_EQ(readText(dir.file("case.g")), readText(EFEM_TEST_DATA "/two_conductors.g"));
    EXPECT_EQ(readText(dir.file("case.sim")), readText(EFEM_TEST_DATA "/two_conductors.sim"));

    // The triangulation itself is the mesher's; its file must describe one connected mesh of
    // the 3 x 4 box: Euler's formula for a disc, V - E + T = 1, and 3T + B = 2E.
    const MeshFileShape mesh = readMeshFile(dir.file("case.prism_mesh"));
    EXPECT_TRUE(mesh.consistent);
    EXPECT_GE(mesh.points, 10);
    EXPECT_GE(mesh.triangles, 12);  // at most 0.433 square units each over 12
    // Checked on a square of two triangles: 4 - 5 + 2 = 1. A hole, a loose point or a second piece
    // changes the sum.
    EXPECT_EQ(mesh.points - mesh.edges + mesh.triangles, 1);
    // Counts the sides of all triangles: inner edges are met twice and boundary edges once, as in
    // 3 * 2 + 4 = 2 * 5 for that square.
    EXPECT_EQ(3 * mesh.triangles + mesh.boundaryEdges, 2 * mesh.edges);
    EXPECT_TRUE(std::filesystem::exists(dir.file("case.mlog")));
}

TEST(EfemPreprocess, FailuresComeBackAsTheStatusTheRunEndsWith) {
    ScratchDir dir;
    double unit = 0.0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(efemPreprocess(dir.file("none.geo"), dir.file("none.prism_mesh"),
                             dir.file("none.sim"), 1.0, &unit),
              kOrlaExitStatusOne);
    // Ends the capture and drops the text; this part is about the status.
    testing::internal::GetCapturedStdout();

    std::string text = readText(EFEM_TEST_DATA "/two_conductors.geo");
    // 15 is the length of the text searched for. If the data file lost that line, replace would
    // throw and not quietly leave a good file.
    text.replace(text.find("LINEAR_UNITS um"), 15, "LINEAR_UNITS furlong");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the run reads it.
    std::ofstream(dir.file("bad.geo")) << text;
    testing::internal::CaptureStdout();
    EXPECT_EQ(efemPreprocess(dir.file("bad.geo"), dir.file("bad.prism_mesh"), dir.file("bad.sim"),
                             1.0, &unit),
              kOrlaExitStatusMinusOne);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: Non-supported linear units in Geometry file! \n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.sim")));
    // The caller's unit is untouched by both failures.
    EXPECT_EQ(unit, 0.0);
}

}  // namespace
