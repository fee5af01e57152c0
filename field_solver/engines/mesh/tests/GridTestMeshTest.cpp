// The grid test's mesh and the records built from it: valid, conforming, graded as set, and
// refused or reported on bad input.
#include "MeshFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Only the first match is changed. If `from` is missing, find returns npos and replace throws
// std::out_of_range, so a case can't quietly run on unaltered text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// A geometry read with the grid test switched on, in a working folder of its own (the test
// mesh is dumped there as "test__").
struct GridCase : MeshCase {
    // The base's `dir` is built before this member and destroyed after it, so the old working
    // folder is restored before the scratch folder is deleted.
    ScopedWorkingDir cwd{dir.path()};
    explicit GridCase(int elementNodes = 3) {
        // Must be set before read(), because the reader already builds the test mesh; sfemMesh
        // later only turns that into records.
        ctx.state.refineFlag = 1;
        ctx.state.elementNodes = elementNodes;
        ctx.link.geometryFile = dir.file("geo.rlgrp");
    }
};

double signedArea(const FemMesh& mesh, const FemElement& e) {
    const FemNode &a = mesh.nodes[e.nodes[0]], &b = mesh.nodes[e.nodes[1]],
                  &c = mesh.nodes[e.nodes[2]];
    // Half the cross product of two sides, positive for counterclockwise corners: (0,0), (1,0),
    // (0,1) gives 0.5, and swapping the last two gives -0.5.
    return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
}

// Angle at p between the directions to q and r, from 0 to pi. atan2 of cross and dot product stays
// accurate near 0 and pi, where acos would lose digits, and needs no normalised vectors.
double angleAt(const FemNode& p, const FemNode& q, const FemNode& r) {
    const double ux = q.x - p.x, uy = q.y - p.y, vx = r.x - p.x, vy = r.y - p.y;
    return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
}

// Every element indexes existing nodes with a positive area, every node is used, corner edges
// meet at most twice, an edge used once lies on the window or a conductor, the angles around
// an interior corner node close, mid-side nodes sit in the middle of their edge, and the areas
// add up to the given total.
void expectValidMesh(const FemTopology& topo, int corners, double totalArea) {
    const FemMesh& mesh = topo.mesh;
    const int n = mesh.nodeCount();
    // ASSERT_ leaves only this helper, not the calling test, which goes on with its own checks.
    ASSERT_GT(n, 0);
    std::vector<int> used(n, 0);
    std::vector<double> angle(n, 0.0);
    std::map<std::pair<int, int>, int> edges;
    double sum = 0.0;
    for (const FemElement& e : mesh.elements) {
        for (int k = 0; k < corners; ++k) {
            // The range is asserted before the index is used, as the vectors below are accessed
            // unchecked.
            ASSERT_GE(e.nodes[k], 0);
            ASSERT_LT(e.nodes[k], n);
            ++used[e.nodes[k]];
        }
        EXPECT_EQ(e.type, corners == 6 ? 1 : 0);
        EXPECT_GT(e.area, 0.0);
        // With the positive area above, this also requires the corners to run counterclockwise.
        EXPECT_NEAR(e.area, signedArea(mesh, e), 1e-12 * (1 + std::fabs(e.area)));
        sum += e.area;
        for (int k = 0; k < 3; ++k) {
            const int a = e.nodes[k], b = e.nodes[(k + 1) % 3], c = e.nodes[(k + 2) % 3];
            angle[a] += angleAt(mesh.nodes[a], mesh.nodes[b], mesh.nodes[c]);
            // Two neighbours run along their shared edge in opposite directions; ordering the pair
            // puts both under one key, so an inner edge counts 2.
            ++edges[{std::min(a, b), std::max(a, b)}];
            if (corners == 6) {
                // Node 3 + k belongs to the edge from corner k to the next one, so node 5 lies
                // between corners 2 and 0.
                const FemNode& mid = mesh.nodes[e.nodes[3 + k]];
                EXPECT_NEAR(mid.x, (mesh.nodes[a].x + mesh.nodes[b].x) / 2, 1e-12);
                EXPECT_NEAR(mid.y, (mesh.nodes[a].y + mesh.nodes[b].y) / 2, 1e-12);
            }
        }
    }
    // A gap would lower the sum and an overlap would raise it, even where each element passes on
    // its own.
    EXPECT_NEAR(sum, totalArea, 1e-9 * totalArea);
    for (int j = 0; j < n; ++j) EXPECT_GT(used[j], 0) << "node " << j << " in no element";
    for (const auto& [edge, count] : edges) {
        EXPECT_LE(count, 2);
        // An edge with one element is on the border of the mesh, so both its ends must carry a
        // boundary marker. A crack between elements would show up here with unmarked ends.
        if (count == 1) {
            EXPECT_NE(mesh.nodes[edge.first].marker, 0) << "open edge inside the domain";
            EXPECT_NE(mesh.nodes[edge.second].marker, 0) << "open edge inside the domain";
        }
    }
    // Mid-side nodes collect no angle above, so the test for a positive angle leaves them out.
    int interior = 0;
    for (int j = 0; j < n; ++j)
        if (mesh.nodes[j].marker == 0 && angle[j] > 0.0) {
            ++interior;
            // A node hanging on the unsplit side of a larger element would miss the 180 degrees on
            // that side and add up to pi only.
            EXPECT_NEAR(angle[j], 2 * kPi, 1e-9) << "hanging node " << j;
        }
    // Without an interior node the loop above would pass with nothing checked.
    EXPECT_GT(interior, 0);

    // Rows: node j's neighbours are the other nodes of its elements.
    ASSERT_EQ(topo.rowStart.size(), static_cast<size_t>(n) + 2);
    // Entry 0 holds the node count. Row j then starts at the 1-based position rowStart[j + 1] and
    // ends before rowStart[j + 2], so the last entry is one more than the number of columns plus
    // zero-based offset, that is size + 1.
    EXPECT_EQ(topo.rowStart[0], n);
    EXPECT_EQ(topo.rowStart[n + 1], static_cast<int>(topo.columns.size()) + 1);
    // The sets sort and drop repeats, so a stored row must be ascending, without duplicates and
    // without the node itself. Neighbours are 1-based, hence the + 1.
    std::vector<std::set<int>> expected(n);
    for (const FemElement& e : mesh.elements)
        for (int a = 0; a < corners; ++a)
            for (int b = 0; b < corners; ++b)
                if (a != b) expected[e.nodes[a]].insert(e.nodes[b] + 1);
    for (int j = 0; j < n; ++j) {
        // Both 1-based bounds are lowered by one to become iterator offsets.
        std::vector<int> row(topo.columns.begin() + topo.rowStart[j + 1] - 1,
                             topo.columns.begin() + topo.rowStart[j + 2] - 1);
        EXPECT_EQ(row, std::vector<int>(expected[j].begin(), expected[j].end())) << "row " << j;
    }
}

// Runs the whole path for three- and six-node elements: read() builds the test mesh, sfemMesh()
// makes records of it, and the records are compared with the dimensions in coupledMicrostrip().
TEST(GridTestMesh, RecordsAreAValidConformingMeshOfTheDomain) {
    for (int corners : {3, 6}) {
        SCOPED_TRACE(corners);
        GridCase m(corners);
        ASSERT_EQ(m.read(coupledMicrostrip()), 0);
        ASSERT_EQ(sfemMesh(m.ctx, nullptr), 0);
        const FemState& s = m.ctx.state;
        const FemTopology& topo = s.topology;
        // Window 20 x 10.1, less the ground's 20 x 0.1 and the two 1 x 0.05 strips.
        expectValidMesh(topo, corners, 202.0 - 2.0 - 0.1);

        // Materials: background, window, then the substrate box as region 2.
        ASSERT_EQ(s.materials.entries.size(), 3u);
        EXPECT_EQ(s.materials.entries[0].epsilon, 1.0);
        EXPECT_EQ(s.materials.entries[1].epsilon, 1.0);
        EXPECT_EQ(s.materials.entries[2].epsilon, 4.0);
        // The count leaves out entry 0, the background, so three entries give 2.
        EXPECT_EQ(s.materialCount, 2);
        for (const FemElement& e : topo.mesh.elements) {
            const FemNode &a = topo.mesh.nodes[e.nodes[0]], &b = topo.mesh.nodes[e.nodes[1]],
                          &c = topo.mesh.nodes[e.nodes[2]];
            // The substrate fills y = 0 to 1. An element that stays on one side of y = 1 has its
            // centroid strictly on that side, so the comparison needs no tolerance.
            const double cy = (a.y + b.y + c.y) / 3;
            EXPECT_EQ(e.region, cy < 1.0 ? 2 : 1) << "element " << e.number;
        }

        // Both listed strips carry their nodes; the unlisted ground box is grounded.
        EXPECT_EQ(s.conductorCount, 2);
        ASSERT_EQ(topo.conductorListCount(), 2);
        // Strip centres in the order of the CAPACITANCE line, which is also the order of the
        // conductor lists.
        const double centre[2] = {-1.0, 1.0};
        for (int c = 0; c < 2; ++c) {
            EXPECT_FALSE(topo.conductorNodes[c].empty());
            for (int node : topo.conductorNodes[c]) {
                const FemNode& p = topo.mesh.nodes[node];
                // Conductor markers start at 3, so list 0 holds marker 3 and list 1 marker 4.
                EXPECT_EQ(p.marker, c + 3);
                EXPECT_LE(std::fabs(p.x - centre[c]), 0.5 + 1e-12);
                // A strip spans y = 1.0 to 1.05 and half a unit to each side of its centre. Inside
                // that width a node must be on the bottom or top face, since a conductor's inside
                // is not meshed.
                EXPECT_TRUE(std::fabs(p.x - centre[c]) > 0.5 - 1e-12 || p.y < 1.0 + 1e-12 ||
                            p.y > 1.05 - 1e-12)
                    << "strip node off its outline";
            }
        }
        std::vector<int> grounded;
        for (const FemNode& p : topo.mesh.nodes)
            if (p.marker == kMarkerGround) grounded.push_back(p.number);
        // The list must hold zero-based node numbers in node order, as the next line uses them as
        // indices.
        EXPECT_EQ(topo.mesh.boundaryNodes, grounded);
        // The ground box fills the window's full width from its lower edge at -0.1, so only its
        // top face at y = 0 touches the mesh. The window's other sides must not be grounded.
        for (int node : grounded) EXPECT_NEAR(topo.mesh.nodes[node].y, 0.0, 1e-12);
        EXPECT_EQ(topo.triangulation.numberOfPoints, topo.mesh.nodeCount());
        EXPECT_EQ(topo.triangulation.numberOfTriangles, topo.mesh.elementCount());
    }
}

// Node count for a given SFEM_RT, or -1 if reading or meshing fails; a null ratio unsets the
// variable. It is set before read(), where the ratio is already used.
int nodeCountOf(const std::string& text, const char* ratio) {
    GridCase m;
    ScopedEnv env("SFEM_RT", ratio);
    if (m.read(text) != 0) return -1;
    if (sfemMesh(m.ctx, nullptr) != 0) return -1;
    return m.ctx.state.topology.mesh.nodeCount();
}

bool hasNodeAt(const FemMesh& mesh, double x, double y) {
    for (const FemNode& p : mesh.nodes)
        if (std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9) return true;
    return false;
}

TEST(GridTestMesh, StepsStartAtTheGridSizeAndGrowByTheRatio) {
    // Finest step: the larger window side over the grid size (2000 by default, SET_GRID).
    for (const char* grid : {"", "SET_GRID=1000;\n"}) {
        SCOPED_TRACE(grid);
        GridCase m;
        ASSERT_EQ(m.read(std::string(grid) + coupledMicrostrip()), 0);
        ASSERT_EQ(sfemMesh(m.ctx, nullptr), 0);
        // The window is 20 by 10.1, so the larger side gives 20 / 2000 = 0.01, or 20 / 1000 =
        // 0.02.
        const double h0 = grid[0] == '\0' ? 0.01 : 0.02;
        const FemMesh& mesh = m.ctx.state.topology.mesh;
        // Right of strip 1's right edge at x = -0.5, on its top face: h0, then 2.5 h0 more.
        EXPECT_TRUE(hasNodeAt(mesh, -0.5 + h0, 1.05));
        // For h0 = 0.01 the nodes are at x = -0.49 and -0.465: the second step is 0.025, the
        // default ratio of 2.5 times the first.
        EXPECT_TRUE(hasNodeAt(mesh, -0.5 + h0 + 2.5 * h0, 1.05));
        // No node halfway along the first step, so h0 really is the finest step here and not a
        // multiple of a finer one.
        EXPECT_FALSE(hasNodeAt(mesh, -0.5 + h0 / 2, 1.05));
    }

    testing::internal::CaptureStdout();
    const int ratio4 = nodeCountOf(coupledMicrostrip(), "4");
    // The whole output is compared, so the override must be reported once and nothing else
    // printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SFEM_RT = 4.000000\n");
    const int ratioDefault = nodeCountOf(coupledMicrostrip(), nullptr);
    const int ratio15 = nodeCountOf(coupledMicrostrip(), "1.5");
    EXPECT_GT(ratio4, 0);
    // A larger ratio lets steps grow faster and needs fewer nodes: 4, then the default 2.5, then
    // 1.5. As ratio4 is above 0, this order also rules out -1 from the other two runs.
    EXPECT_LT(ratio4, ratioDefault);
    EXPECT_LT(ratioDefault, ratio15);
}

TEST(GridTestMesh, BadWindowOrInputIsRefusedWithItsText) {
    struct Case {
        const char* name;
        std::string text;
        const char* ratio;
        const char* message;
    };
    const std::string strip = coupledMicrostrip();
    // Each case spoils one thing in a valid input. Moving signal2 to CX=0 makes it span -0.5 to
    // 0.5, so it touches signal1's right edge at -0.5. The last case asks for steps of 20 / 2e9 =
    // 1e-8, and a ratio of 1 keeps them from growing.
    const Case cases[] = {
        // The reader refuses a window turned round before any mesher sees it.
        {"window turned round", replaced(strip, "X1=-10; Y1=-0.1; X2=10", "X1=10; Y1=-0.1; X2=-10"),
         nullptr, "line 6: the WINDOW needs X1 below X2 and Y1 below Y2\n"},
        {"flat window", replaced(strip, "Y2=10", "Y2=-0.1"), nullptr,
         "line 6: the WINDOW needs X1 below X2 and Y1 below Y2\n"},
        {"ratio below 1", strip, "0.5", "Memory crash: input error?\n"},
        {"conductors that meet", replaced(strip, "CX=1; CY=1.025", "CX=0; CY=1.025"), nullptr,
         "Memory crash: input error?\n"},
        {"conductor of no width", replaced(strip, "CX=1; CY=1.025; w=1", "CX=1; CY=1.025; w=0"),
         nullptr, "Memory crash: input error?\n"},
        {"polygon",
         replaced(strip, "WINDOW",
                  "POLYGON name=\"p\"; N=3; XN=0; YN=2; XN=1; YN=2; "
                  "XN=0; YN=3; diel=2;\nWINDOW"),
         nullptr, "Memory crash: input error?\n"},
        {"grid too fine for the memory", "SET_GRID=2000000000;\n" + strip, "1",
         "Memory crash: input error?\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridCase m;
        ScopedEnv env("SFEM_RT", c.ratio);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(m.read(c.text), kMeshFailure);
        // Fetching the text also ends the capture, which must happen before the next case starts
        // one; the text itself, such as the report of SFEM_RT, does not matter.
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // Checked first because the unsigned subtraction below would wrap for a shorter text and
        // make substr throw.
        ASSERT_GE(err.size(), std::strlen(c.message)) << err;
        // Only the end is compared, so other messages may come before it.
        EXPECT_EQ(err.substr(err.size() - std::strlen(c.message)), c.message);
        // A refused input must leave neither a partial test mesh in the state nor a dump on disk.
        EXPECT_TRUE(m.ctx.state.testMesh.empty());
        EXPECT_FALSE(std::filesystem::exists(m.dir.file("test__.node")));
    }
}

TEST(GridTestMesh, BadIndexInTheTestMeshIsAMeshIndexingError) {
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, which is why `inside`
        // below has static storage.
        void (*spoil)(GridTestMesh&);
    };
    auto inactiveNode = [](const GridTestMesh& t) {
        for (size_t i = 0; i < t.nodes.size(); ++i)
            if (!t.nodes[i].active) return static_cast<int>(i);
        return -1;
    };
    static int inside = -1;  // a node inside a conductor, found per case
    const Case cases[] = {
        {"neighbour inside a conductor",
         [](GridTestMesh& t) {
             for (GridTestNode& n : t.nodes)
                 if (n.active) {
                     n.neighbours.push_back(inside);
                     return;
                 }
         }},
        {"neighbour past the last node",
         [](GridTestMesh& t) {
             // Indices are zero-based, so the node count itself is the first invalid one.
             t.nodes.back().neighbours.push_back(static_cast<int>(t.nodes.size()));
         }},
        {"corner past the last node",
         [](GridTestMesh& t) {
             for (GridTestElement& e : t.elements)
                 if (e.active) {
                     e.nodes[2] = static_cast<int>(t.nodes.size()) + 7;
                     return;
                 }
         }},
        {"corner inside a conductor",
         [](GridTestMesh& t) {
             for (GridTestElement& e : t.elements)
                 if (e.active) {
                     e.nodes[0] = inside;
                     return;
                 }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridCase m;
        ASSERT_EQ(m.read(coupledMicrostrip()), 0);
        // Looked up after read(), which builds the mesh, and before spoil(), which plants the
        // index in it.
        inside = inactiveNode(m.ctx.state.testMesh);
        ASSERT_GE(inside, 0);
        c.spoil(m.ctx.state.testMesh);
        testing::internal::CaptureStderr();
        // read() has succeeded by now, so the bad index must be caught while the records are
        // built.
        EXPECT_EQ(sfemMesh(m.ctx, nullptr), kMeshFailure);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Mesh indexing error\n");
    }
    // Refining without a test mesh has nothing to build.
    MeshCase none;
    // A plain MeshCase that never reads anything: the flags claim a geometry to refine, but the
    // test mesh is empty.
    none.ctx.state.refineFlag = 1;
    none.ctx.state.hasGeometry = true;
    EXPECT_EQ(sfemMesh(none.ctx, nullptr), kGeometryInconsistent);
}

TEST(GridTestMesh, TestMeshIsDumpedAsTestFiles) {
    // A window permittivity below 1 stays the window's; the background takes 1.
    const std::string text = replaced(coupledMicrostrip(), "DIEL=1.0", "DIEL=0.5");
    {
        GridCase m;
        ASSERT_EQ(m.read(text), 0);
        // Without FEM_MESH_DATA, reading leaves no material table behind; the second half of the
        // test sets the variable and expects one.
        EXPECT_FALSE(std::filesystem::exists(m.dir.file("test__.zvd")));
        ASSERT_EQ(sfemMesh(m.ctx, nullptr), 0);
        const FemMesh& mesh = m.ctx.state.topology.mesh;
        const std::string node = readText(m.dir.file("test__.node"));
        const std::string ele = readText(m.dir.file("test__.ele"));
        // The headers must carry the counts of the finished records, which ties the dump to the
        // mesh in memory.
        EXPECT_EQ(node.substr(0, node.find('\n')), std::to_string(mesh.nodeCount()) + "  2  1  0");
        EXPECT_EQ(ele.substr(0, ele.find('\n')), std::to_string(mesh.elementCount()) + "  3  1");
        const std::string part = readText(m.dir.file("test__.part"));
        EXPECT_EQ(part.substr(0, part.find('\n')), std::to_string(mesh.elementCount()) + "  3");
        EXPECT_EQ(m.ctx.state.materials.entries[0].epsilon, 1.0);
        EXPECT_EQ(m.ctx.state.materials.entries[1].epsilon, 0.5);
    }
    GridCase m;
    ScopedEnv data("FEM_MESH_DATA", "1");
    ASSERT_EQ(m.read(text), 0);
    // Written by read() alone, as sfemMesh() is not called here. Each row is a material's index
    // and its permittivity: background, window, substrate.
    EXPECT_EQ(readText(m.dir.file("test__.zvd")),
              "0    1.000000e+00\n1    5.000000e-01\n2    4.000000e+00\n");
}

}  // namespace
