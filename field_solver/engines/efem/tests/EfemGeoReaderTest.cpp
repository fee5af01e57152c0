/*
 * Feeds small geometry texts to the reader and checks the parsed records, the refusals and the
 * places where it is lenient. Most cases take one good text held in sections, replace a section
 * and read the joined text from memory. Refusals are caught by a fixture helper that hands back
 * the message and, if asked, the exit status. The missing-file case goes through the entry point
 * that takes a path, which prints its message and returns the status instead.
 */
#include "EfemFixture.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

// One triangle solid, section by section, so that a case can spoil one section.
struct GeoParts {
    // The first line gives the node count and the attribute count, then come the attribute names
    // and the coordinates. The node lines carry no value for NODE_NAME, which the good-file case
    // relies on.
    std::string nodes = "3 1\nNODE_NAME\n0 0 1\n1 0 1\n0 1 1\n";
    // The comment line stands before the count, where it is skipped. Edges name their nodes by
    // zero-based position, so 2 0 closes the triangle.
    std::string edges = "# edges\n3 0\n0 1\n1 2\n2 0\n";
    // A facet record is its edge count, that many edge indices, two texts and two numbers: 3, then
    // 0 1 2, then PORT1_ OPEN, then 2.5 -1.
    std::string facets = "1 4\nROLE\nKIND\nA\nB\n3 0 1 2 PORT1_ OPEN 2.5 -1\n";
    // The head is kept apart from the records so that a case can spoil the count or the attribute
    // names and leave the solid line as it is.
    std::string solidHead = "1 4\nNAME\nTYPE\nMATERIAL\nMAX_ELEMENT_EDGE_LENGTH\n";
    // One facet, namely facet 0, then name, type, material and value.
    std::string solids = "1 0 tri GEOM AIR 0.5\n";
    // The row count must agree with NO_OF_MATERIALS; a case that adds a row has to raise the 2 as
    // well.
    std::string materials =
        "# materials\nMATERIAL_TABLE\nNO_OF_MATERIALS 2\nNAME EPSR MUR SIGMA TAND\n"
        "AIR 1 1 0 0\nFR4 4.4 1 0.002 0.02\n";
    // Upper case on purpose: the unit word is matched without regard to case.
    std::string unit = "# units\nLINEAR_UNITS UM\n";
    std::string text() const {
        // The order of joining is the file format. A section is read from where the one before it
        // stopped, so a section with too few or too many lines shifts what the next one sees.
        return nodes + edges + facets + solidHead + solids + materials + unit;
    }
};

// The argument is the geometry text itself, not a path. A refusal leaves through
// efemReadGeoStream, so a geometry comes back only when the whole text was accepted.
EfemGeometry readText(const std::string& text) {
    EfemGeometry g;
    std::istringstream in(text);
    efemReadGeoStream(in, g);
    return g;
}

TEST(EfemGeoReader, ReadsEveryRecordOfAGoodFile) {
    const EfemGeometry g = readText(GeoParts().text());
    // The ASSERT on a size ends the test before the lines below index into a vector that is too
    // short.
    ASSERT_EQ(g.nodes.size(), 3u);
    EXPECT_DOUBLE_EQ(g.nodes[1].x, 1.0);
    EXPECT_DOUBLE_EQ(g.nodes[2].z, 1.0);
    EXPECT_EQ(g.nodes[2].id, 2);
    // The header announces one attribute, but the node lines hold coordinates only, so the value
    // keeps its "not set" marker.
    EXPECT_EQ(g.nodes[0].value, kEfemNoValue);
    ASSERT_EQ(g.edges.size(), 3u);
    EXPECT_EQ(g.edges[2].first, 2);
    EXPECT_EQ(g.edges[2].second, 0);
    ASSERT_EQ(g.facets.size(), 1u);
    // The edge count 3 that leads the record is not stored; the vector holds just the indices
    // after it.
    EXPECT_EQ(g.facets[0].edges, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(g.facets[0].role, "PORT1_");
    EXPECT_EQ(g.facets[0].kind, "OPEN");
    EXPECT_DOUBLE_EQ(g.facets[0].number1, 2.5);
    EXPECT_DOUBLE_EQ(g.facets[0].number2, -1.0);
    ASSERT_EQ(g.solids.size(), 1u);
    EXPECT_EQ(g.solids[0].name, "tri");
    EXPECT_EQ(g.solids[0].type, "GEOM");
    EXPECT_EQ(g.solids[0].material, "AIR");
    EXPECT_DOUBLE_EQ(g.solids[0].value, 0.5);
    ASSERT_EQ(g.materials.size(), 2u);
    EXPECT_EQ(g.materials[1].name, "FR4");
    EXPECT_DOUBLE_EQ(g.materials[1].epsr, 4.4);
    EXPECT_DOUBLE_EQ(g.materials[1].mur, 1.0);
    EXPECT_DOUBLE_EQ(g.materials[1].sigma, 0.002);
    EXPECT_DOUBLE_EQ(g.materials[1].tand, 0.02);
    // UM gives 1e-6, the factor that turns file lengths into metres.
    EXPECT_DOUBLE_EQ(g.unit, 1e-6);
}

// Case is ignored, and some words may carry extra letters: CMX counts as cm and MILS as mil. M
// does not work that way, so METER is refused, and so are micron and the empty word.
TEST(EfemGeoReader, UnitWordsFollowTheUnitRules) {
    const struct {
        const char* word;
        double metres;  // 0: refused
    } cases[] = {{"M", 1.0},         {"m", 1.0},          {"cm", 0.01},     {"CMX", 0.01},
                 {"mm", 0.001},      {"um", 1e-6},        {"inch", 0.0254}, {"IN", 0.0254},
                 {"mil", 0.0000254}, {"MILS", 0.0000254}, {"micron", 0.0},  {"METER", 0.0},
                 {"", 0.0}};
    // The comparison is exact, so the factors must be the very doubles written in the table, not
    // products that come close.
    for (const auto& c : cases) EXPECT_EQ(efemUnitFactor(c.word), c.metres) << c.word;
}

// Each row spoils one part of the good text and names the exact message, with its line feed and
// spelling, and the status. Several rows sit one step past a limit: node 3 of nodes 0 to 2, a text
// of 80 characters where 79 fit, a line of 256 where 255 fit.
TEST(EfemGeoReader, RefusesBadFilesWithTheirMessages) {
    using Edit = std::function<void(GeoParts&)>;
    const struct {
        const char* name;
        // Works on a fresh copy of the good sections, so it needs to touch only what it spoils.
        Edit edit;
        const char* message;
        // The two unit failures end with kOrlaExitStatusMinusOne, the other rows with
        // kOrlaExitStatusOne.
        int status;
    } cases[] = {
        {"NoNodes", [](GeoParts& p) { p.nodes = "0 0\n"; }, "Invalid number of nodes in mesh\n",
         kOrlaExitStatusOne},
        {"EdgeAttributes", [](GeoParts& p) { p.edges = "3 1\nA\n0 1\n1 2\n2 0\n"; },
         "Error: Current GEO file definition has no attribute for egdes!\n", kOrlaExitStatusOne},
        {"NoEdges", [](GeoParts& p) { p.edges = "0 0\n"; }, "Error: Invalid number of edges!\n",
         kOrlaExitStatusOne},
        {"NoFacets", [](GeoParts& p) { p.facets = "0 4\n"; }, "Invalid number of facets\n",
         kOrlaExitStatusOne},
        {"FacetAttributes", [](GeoParts& p) { p.facets = "1 3\nA\nB\nC\n3 0 1 2 X Y 0 0\n"; },
         "Error: ORLA GEO file format only allows 4 attributes for each facet!\n",
         kOrlaExitStatusOne},
        {"NoSolids", [](GeoParts& p) { p.solidHead = "0 4\n"; },
         "Invalid number of geometry solids\n", kOrlaExitStatusOne},
        {"SolidAttributes", [](GeoParts& p) { p.solidHead = "1 2\nNAME\nTYPE\n"; },
         "Error: ORLA GEO file format only allows 4 attributes for each solid!\n",
         kOrlaExitStatusOne},
        {"NoMaterialTable", [](GeoParts& p) { p.materials = "MATERIALS\n"; },
         "Error: Cannot find the keyword MATERIAL_TABLE in an ORLA geometry file!\n",
         kOrlaExitStatusOne},
        {"NoMaterials", [](GeoParts& p) { p.materials = "MATERIAL_TABLE\nNO_OF_MATERIALS 0\n"; },
         "Error: Cannot find valid NO_OF_MATERIALS in ORLA geometry file!\n", kOrlaExitStatusOne},
        {"WrongCountKeyword", [](GeoParts& p) { p.materials = "MATERIAL_TABLE\nMATERIALS 1\n"; },
         "Error: Cannot find valid NO_OF_MATERIALS in ORLA geometry file!\n", kOrlaExitStatusOne},
        {"ColumnMissing",
         [](GeoParts& p) {
             // TAND is left out of both the heading and the row, so the two still agree and the
             // missing column itself is what gets refused.
             p.materials = "MATERIAL_TABLE\nNO_OF_MATERIALS 1\nNAME EPSR MUR SIGMA\nAIR 1 1 0\n";
         },
         "Error: Missing fields in material table definition!\n", kOrlaExitStatusOne},
        {"NoUnit", [](GeoParts& p) { p.unit = "LINEAR_UNITS\n"; },
         "Error: Linear units not specified in Geometry file! \n", kOrlaExitStatusMinusOne},
        {"MicronRefused", [](GeoParts& p) { p.unit = "LINEAR_UNITS micron\n"; },
         "Error: Non-supported linear units in Geometry file! \n", kOrlaExitStatusMinusOne},
        // Indices, texts and lines the format cannot hold are refused, not read past.
        {"EdgeNodeOutOfRange", [](GeoParts& p) { p.edges = "3 0\n0 1\n1 3\n2 0\n"; },
         "Error: Edge node index out of range in ORLA geometry file!\n", kOrlaExitStatusOne},
        {"NegativeEdgeNode", [](GeoParts& p) { p.edges = "3 0\n0 1\n-1 2\n2 0\n"; },
         "Error: Edge node index out of range in ORLA geometry file!\n", kOrlaExitStatusOne},
        {"FacetEdgeOutOfRange",
         [](GeoParts& p) { p.facets = "1 4\nA\nB\nC\nD\n3 0 1 3 X Y 0 0\n"; },
         "Error: Invalid facet edge list in ORLA geometry file!\n", kOrlaExitStatusOne},
        {"FacetWithoutEdges", [](GeoParts& p) { p.facets = "1 4\nA\nB\nC\nD\n0 X Y 0 0\n"; },
         "Error: Invalid facet edge list in ORLA geometry file!\n", kOrlaExitStatusOne},
        {"SolidFacetOutOfRange", [](GeoParts& p) { p.solids = "1 1 tri GEOM AIR 0.5\n"; },
         "Error: Invalid solid facet list in ORLA geometry file!\n", kOrlaExitStatusOne},
        {"HugeFacetCount", [](GeoParts& p) { p.solids = "2147483647 0 0 0 tri GEOM AIR 0.5\n"; },
         "Error: Invalid index list in ORLA geometry file!\n", kOrlaExitStatusOne},
        {"TextOf80Characters",
         [](GeoParts& p) { p.solids = "1 0 " + std::string(80, 'n') + " GEOM AIR 0.5\n"; },
         "Error: Text longer than 79 characters in ORLA geometry file!\n", kOrlaExitStatusOne},
        {"LineOf256Characters",
         [](GeoParts& p) { p.edges = std::string(256, '#') + "\n" + p.edges; },
         "Error: Line longer than 255 characters in ORLA geometry file!\n", kOrlaExitStatusOne},
        {"NaNCoordinate", [](GeoParts& p) { p.nodes = "3 0\n0 0 1\nnan 0 1\n0 1 1\n"; },
         "Error: Invalid node coordinate in ORLA geometry file!\n", kOrlaExitStatusOne},
        {"CutShort",
         [](GeoParts& p) {
             // Three nodes are announced and one is given, so the reader still wants two lines
             // when the text ends.
             p.nodes = "3 0\n0 0 1\n";
             // The later sections must go too: their lines would otherwise be taken for the
             // missing nodes, and the text would not end inside the node list.
             p.edges = p.facets = "";
             p.solidHead = p.solids = p.materials = p.unit = "";
         },
         "Error: Unexpected end of file in ORLA geometry file!\n", kOrlaExitStatusOne},
    };
    for (const auto& c : cases) {
        // Built anew for each row so that one edit cannot leak into the next.
        GeoParts parts;
        c.edit(parts);
        int status = 0;
        // The row name is added to the output, since a failed comparison in a loop would not tell
        // which row it came from.
        EXPECT_EQ(failureOf([&] { readText(parts.text()); }, &status), c.message) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
}

TEST(EfemGeoReader, MissingFileIsReportedWithItsName) {
    EfemGeometry g;
    // The message goes to standard output, so capturing has to start before the call;
    // GetCapturedStdout ends it.
    testing::internal::CaptureStdout();
    const int status = mtriReadORLAGeoFile("/nonexistent/case.geo", g);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: Cannot open /nonexistent/case.geo in mtriReadORLAGeoFile!\n");
    EXPECT_EQ(status, kOrlaExitStatusOne);
}

// Comment lines are skipped before the count but not within the list. There the line uses up one
// of the announced nodes, which is why the count is 4 for three real ones.
TEST(EfemGeoReader, CommentInsideTheNodeListIsReadAsANode) {
    GeoParts parts;
    parts.nodes = "# nodes\n4 0\n0 0 1\n# a note\n1 0 1\n0 1 1\n";
    const EfemGeometry g = readText(parts.text());
    ASSERT_EQ(g.nodes.size(), 4u);
    EXPECT_EQ(g.nodes[1].x, 0.0);  // the comment line, nothing converted
    // The real second node has moved to index 2, so edges that name nodes by position now mean
    // other points.
    EXPECT_EQ(g.nodes[2].x, 1.0);
}

TEST(EfemGeoReader, FacetAttributesOnTheNextLineAreNotRead) {
    GeoParts parts;
    // The index list is complete at the end of its line, and attributes are looked for only on the
    // line that holds the last index.
    parts.facets = "1 4\nA\nB\nC\nD\n3 0 1 2\nPORT1_ OPEN 0 0\n";
    // The facet keeps empty texts; its attribute line then stands where the solid count goes.
    EXPECT_EQ(failureOf([&] { readText(parts.text()); }), "Invalid number of geometry solids\n");
}

TEST(EfemGeoReader, FacetIndicesMayRunOverLines) {
    GeoParts parts;
    // After "3 0" two indices are still owed, so reading goes on to the next line; the attributes
    // are then taken from that line, behind the last index.
    parts.facets = "1 4\nA\nB\nC\nD\n3 0\n1 2 PORT1_ OPEN 0 0\n";
    const EfemGeometry g = readText(parts.text());
    EXPECT_EQ(g.facets[0].edges, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(g.facets[0].role, "PORT1_");
}

TEST(EfemGeoReader, WrongSolidAttributeNamesWarnAndReadingGoesOn) {
    GeoParts parts;
    // The second and fourth names differ from those in the good head, and each difference prints
    // one line. The names do not steer the reading: the solid is still taken by position.
    parts.solidHead = "1 4\nNAME\nENTITY_TYPE\nMATERIAL\nMAX_EDGE\n";
    testing::internal::CaptureStdout();
    const EfemGeometry g = readText(parts.text());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: The first attribute of a polyhedron should be ENTITY_TYPE!\n"
              "Error: The second attribute of a polyhedron should be MAX_ELEMENT_EDGE_LENGTH!\n");
    EXPECT_EQ(g.solids.size(), 1u);
    EXPECT_DOUBLE_EQ(g.unit, 1e-6);
}

TEST(EfemGeoReader, CarriageReturnsBeforeLineFeedsAreDropped) {
    std::string text = GeoParts().text(), crlf;
    // Turns each line feed into a carriage return and a line feed. Both branches build a
    // std::string because the conditional needs one common type.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    testing::internal::CaptureStdout();
    const EfemGeometry g = readText(crlf);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // "TYPE" matched, no warning
    EXPECT_EQ(g.materials[1].name, "FR4");
    // The unit word stands at the end of its line, so a carriage return left in place would have
    // become part of it.
    EXPECT_DOUBLE_EQ(g.unit, 1e-6);
}

}  // namespace
