/*
 * Checks the simulation file made from a geometry and its mesh points: port and source ids, the
 * layer stack, boundaries, the PML box and the conductors. A geometry is built, its mesh input is
 * derived, and the points of that input supply the numbers that ports, sources and side boundaries
 * are written with. Some cases compare the written text, others call the extracting functions
 * directly. Bad geometries must be refused with one message and no file.
 */
#include "EfemFixture.h"
#include "EfemLists.h"
#include "EfemSimulation.h"

#include <functional>

namespace {

// Writes the simulation file of a geometry; returns its text (empty on failure).
std::string simulationOf(EfemGeometry g) {
    // The geometry is taken by value because building the mesh input changes it. The text is read
    // back while the scratch directory still exists.
    ScratchDir dir;
    const EfemMeshInput input = efemBuildMeshInput(g);
    if (GenerateEFEMSimulationFile(g, input.points, dir.file("case.sim")) != 0) return "";
    return readText(dir.file("case.sim"));
}

// The last character is dropped before the number is read, so PORT1_ and PORT12 both give 1. When
// no number can be read the id is 0, as for SOURCEx1.
TEST(EfemSimulation, IdsAreReadAfterThePatternWithoutTheLastCharacter) {
    const struct {
        const char* pattern;
        const char* name;
        int id;
    } cases[] = {{"PORT", "PORT1_", 1},   {"PORT", "PORT12", 1}, {"PORT", "PORT12_", 12},
                 {"PROBE", "PROBE7+", 7}, {"PORT", "PORT", 0},   {"SOURCE", "SOURCEx1", 0},
                 {"PORT", "PORT-2_", -2}};
    for (const auto& c : cases) EXPECT_EQ(mtriGetId(c.pattern, c.name), c.id) << c.name;
    // A name without the pattern is a failure and not id 0, since 0 is a result that names such as
    // PORT do give.
    EXPECT_EQ(failureOf([] { mtriGetId("PORT", "PROBE1_"); }),
              "Erorr: Cnanot find pattern in port or source name string in mtriGetId!\n");
}

TEST(EfemSimulation, SharedPortIsWrittenOnceAndSharedSourceTwice) {
    GeoBuilder b;
    const int top = b.rectangle(0, 0, 1, 1, 1);
    const int port = b.upright(0, 0, 1, 0, 0, 1, "PORT3_");
    const int source = b.upright(0, 1, 1, 1, 0, 1, "SOURCE2_");
    b.solid({top, port, source}, "c", "GEOM", "COPPER");
    // The same three facets again, in another order and with another material. This shows that the
    // port and the top facet are written once and the source once per solid.
    b.solid({port, source, top}, "ext", "PORTEXTN", "AIR");
    // No layers: empty stack lines, and the port's height lies on no layer top (layer 0). The
    // shared top facet is one object, with the material of the first solid.
    EXPECT_EQ(simulationOf(b.geometry()),
              "\nDIELECTRIC STACK\n  numStacks = 0\n  thickStacks =\n  epsilonStacks =\n"
              "  dielLossInput = 1\n  dielLossStacks =\n"
              "\nPORT\n  numPorts = 1\n  infoPort3 = 0 2 0\n"
              "\nSOURCE\n  numSources = 2\n  infoSource2 = 1 3 0\n  infoSource2 = 1 3 0\n"
              "\nBOUNDARY CONDITION\n  numBounds = 0\n  topBound = 0\n  bottomBound = 0\n"
              "\nNON-UNIFORM CONDUCTOR AND DIELECTRIC\n  numObjects = 1\n"
              "  infoConductor1 = 4 0.000000e+00 0.000000e+00 1.000000e+00 0.000000e+00 "
              "1.000000e+00 1.000000e+00 0.000000e+00 1.000000e+00 5.800000e+07 1.000000e+00 0\n");
}

TEST(EfemSimulation, LayersAreOrderedFromTheBottomWhateverTheFileOrder) {
    GeoBuilder b;
    b.material("FR4 4.4 1 0.002 0.02");
    // The upper layer is added first, so an extraction that kept the order of the file would fail.
    b.solid({b.upright(0, 0, 1, 0, 1, 3, "NONE")}, "upper", "LAYER", "AIR");
    b.solid({b.upright(0, 0, 1, 0, 0, 1, "NONE")}, "lower", "LAYER", "FR4");
    const EfemGeometry g = b.geometry();
    const std::vector<EfemLayer> layers = efemExtractLayers(g);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_DOUBLE_EQ(layers[0].bottom, 0.0);
    EXPECT_DOUBLE_EQ(layers[0].thickness, 1.0);
    EXPECT_EQ(layers[0].material, 2);
    EXPECT_DOUBLE_EQ(layers[1].bottom, 1.0);
    EXPECT_DOUBLE_EQ(layers[1].thickness, 2.0);
    // A height belongs to a layer when it matches the layer's top within the tolerance: the tops
    // are 0 + 1 = 1 and 1 + 2 = 3. The height 2 lies inside the upper layer but on no top, hence
    // -1.
    EXPECT_EQ(efemLayerOf(layers, 1.0), 0);
    EXPECT_EQ(efemLayerOf(layers, 3.0 + 1e-7), 1);
    EXPECT_EQ(efemLayerOf(layers, 2.0), -1);
    const std::string sim = simulationOf(g);
    // The file lists the stack from the top down, the reverse of the extracted order: thickness 2
    // before 1. The loss of FR4 is its SIGMA, 0.002, and not its TAND, 0.02.
    EXPECT_NE(sim.find("  numStacks = 2\n  thickStacks = 2.000000e+00 1.000000e+00\n"
                       "  epsilonStacks = 1.000000e+00 4.400000e+00\n  dielLossInput = 1\n"
                       "  dielLossStacks = 0.000000e+00 2.000000e-03\n"),
              std::string::npos)
        << sim;
}

TEST(EfemSimulation, BoundariesAndTheirKinds) {
    GeoBuilder b;
    b.solid({b.rectangle(0, 0, 1, 1, 1)}, "c", "GEOM", "COPPER");
    // The boundary facets belong to no solid and have to be found through the facet table.
    b.upright(0, 0, 0, 1, 0, 1, "BOUNDARY_SIDE", "CLOSE");
    b.upright(1, 1, 1, 0, 0, 1, "BOUNDARY_SIDE", "OPEN");
    b.upright(0, 0, 1, 0, 0, 1, "BOUNDARY_TOP", "OPEN");
    const EfemGeometry g = b.geometry();
    // Building the mesh input needs a geometry it can change, while g stays const for the call
    // below.
    EfemGeometry copy = g;
    const EfemBoundaries bounds = mtriExtractBoundaryInfo(g, efemBuildMeshInput(copy).points);
    ASSERT_EQ(bounds.sides.size(), 2u);
    // Mesh points (0,0) 0, (0,1) 1, (1,0) 2, (1,1) 3; top nodes in id order.
    EXPECT_EQ(bounds.sides[0], std::make_pair(0, 1));
    EXPECT_EQ(bounds.sideKinds[0], 0);
    // The pair keeps the order of the facet's nodes, 3 before 2, and is not sorted as mesh
    // segments are. OPEN is stored as 1 and CLOSE as 0.
    EXPECT_EQ(bounds.sides[1], std::make_pair(3, 2));
    EXPECT_EQ(bounds.sideKinds[1], 1);
    EXPECT_EQ(bounds.topKind, 1);
    EXPECT_EQ(bounds.bottomKind, 0);  // no bottom facet: CLOSE
}

TEST(EfemSimulation, TwoPmlSolidsGiveTheirOverlap) {
    GeoBuilder b;
    // The squares span 0 to 4 by 0 to 4 and 2 to 6 by 1 to 3, so the overlap is 2 to 4 by 1 to 3.
    // One solid has type GEOMETRY, the other is a LAYER of material PML, and both count.
    b.solid({b.rectangle(0, 0, 4, 4, 5)}, "pml1", "GEOMETRY", "AIR");
    b.solid({b.rectangle(2, 1, 6, 3, 5)}, "pml2", "LAYER", "PML");
    // Added after the solid that names it, so the builder does not need materials to come first.
    b.material("PML 1 1 0 0");
    const EfemPmlBox box = efemExtractPml(b.geometry());
    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.x1, 2.0);
    EXPECT_EQ(box.x2, 4.0);
    EXPECT_EQ(box.y1, 1.0);
    EXPECT_EQ(box.y2, 3.0);
}

TEST(EfemSimulation, BadGeometriesAreRefusedWithTheirMessages) {
    using Build = std::function<void(GeoBuilder&)>;
    // The rows break one rule each. Ports, sources and side boundaries must have two top nodes, so
    // a level rectangle, with four, is an easy way to break that rule.
    const struct {
        const char* name;
        Build build;
        const char* message;
    } cases[] = {
        {"PortWithFourTopNodes",
         [](GeoBuilder& b) { b.solid({b.rectangle(0, 0, 1, 1, 1, "PORT1_")}, "c", "GEOM", "AIR"); },
         "Error: Each port can only have two nodes in mtriExtarctEFEMPortAndSourceInfo!\n"},
        {"SourceWithFourTopNodes",
         [](GeoBuilder& b) {
             b.solid({b.rectangle(0, 0, 1, 1, 1, "SOURCE1_")}, "c", "PORTEXTN", "AIR");
         },
         "Error: Each source can only have two nodes in mtriExtarctEFEMPortAndSourceInfo!\n"},
        {"UnknownBoundaryKind",
         [](GeoBuilder& b) {
             b.solid({b.rectangle(0, 0, 1, 1, 1)}, "c", "GEOM", "AIR");
             // HALF is neither OPEN nor CLOSE. The facet lies outside any solid, yet its kind is
             // still checked.
             b.upright(0, 0, 1, 0, 0, 1, "BOUNDARY_BOTTOM", "HALF");
         },
         "Error: Current EFEM only supports OPEN and CLOSE boundaries!\n"},
        {"SideWithFourTopNodes",
         [](GeoBuilder& b) {
             b.solid({b.rectangle(0, 0, 1, 1, 1, "BOUNDARY_SIDE")}, "c", "GEOM", "AIR");
         },
         "Error: Each side boundary can only have two nodes in mtriExtractBoundaryInfo!\n"},
        {"PmlWithThreeNodes",
         [](GeoBuilder& b) {
             b.solid({b.rectangle(0, 0, 1, 1, 1)}, "c", "GEOM", "AIR");
             // A triangle gives three top nodes where a PML box needs four.
             const int p = b.node(0, 0, 2), q = b.node(1, 0, 2), r = b.node(0, 1, 2);
             b.solid({b.facet({b.edge(p, q), b.edge(q, r), b.edge(r, p)})}, "pml", "GEOMETRY",
                     "AIR");
         },
         "Error: PML boundary can only have four nodes!\n"},
        {"TwoTopFacets",
         [](GeoBuilder& b) {
             // Both rectangles lie at height 1, so neither is above the other and both are top
             // facets.
             b.solid({b.rectangle(0, 0, 1, 1, 1), b.rectangle(2, 0, 3, 1, 1)}, "c", "GEOM", "AIR");
         },
         "Error: Current EFEN only allows one top facet for each solid!\n"},
        {"ObjectMaterialMissing",
         [](GeoBuilder& b) { b.solid({b.rectangle(0, 0, 1, 1, 1)}, "c", "GEOM", "GOLD"); },
         "Error: Material GOLD of solid c is not in the material table!\n"},
        {"LayerMaterialMissing",
         [](GeoBuilder& b) {
             b.solid({b.rectangle(0, 0, 1, 1, 1)}, "c", "GEOM", "AIR");
             // The conductor above uses a known material, so the message has to come from the
             // layer.
             b.solid({b.upright(0, 0, 1, 0, 0, 1, "NONE")}, "sub", "LAYER", "FR4");
         },
         "Error: Material FR4 of solid sub is not in the material table!\n"},
    };
    for (const auto& c : cases) {
        GeoBuilder b;
        c.build(b);
        EfemGeometry g = b.geometry();
        // Stays outside the capture because these geometries must still pass this step; the
        // refusal is expected from the call that writes the file.
        const EfemMeshInput input = efemBuildMeshInput(g);
        ScratchDir dir;
        testing::internal::CaptureStdout();
        const int status = GenerateEFEMSimulationFile(g, input.points, dir.file("case.sim"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.name;
        EXPECT_EQ(status, kOrlaExitStatusOne) << c.name;
        // A refused geometry must not leave a partly written file behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("case.sim"))) << c.name;
    }
}

TEST(EfemSimulation, UnwritableFileIsReported) {
    GeoBuilder b;
    b.solid({b.rectangle(0, 0, 1, 1, 1)}, "c", "GEOM", "AIR");
    EfemGeometry g = b.geometry();
    testing::internal::CaptureStdout();
    // The geometry has no port, source or side boundary, so no point number is needed and an empty
    // list will do.
    const int status = GenerateEFEMSimulationFile(g, {}, "/nonexistent/case.sim");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: Cannot open /nonexistent/case.sim in GenerateEFEMSimulationFile!\n");
    EXPECT_EQ(status, kOrlaExitStatusOne);
}

}  // namespace
