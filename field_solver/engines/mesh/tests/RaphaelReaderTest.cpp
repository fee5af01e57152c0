/*
 * Feeds short input texts to the reader and checks the geometry and state it stores, the status it
 * returns and what it prints on the error stream. The first tests take the parsing helpers alone.
 * Most others go through a MeshCase, whose read leaves its result in ctx, with a new one for each
 * input so that no lists carry over. Environment variables and settings are in place before the
 * read they should affect.
 */
#include "MeshFixture.h"

#include <gtest/gtest.h>

namespace {

struct KeywordCase {
    const char* token;
    int code;
};

// Case does not matter, and the text before "=" is what counts. A token may shorten a keyword, as
// NAM does for name, but not extend it: CAPACITANCEX gives -1, as does the empty key of "=3". N
// gives 21 although it also begins name and NUMPTS.
TEST(RaphaelReader, KeywordCodesFollowThePrefixRule) {
    const KeywordCase cases[] = {
        {"BOX", 1},
        {"name=\"a\";", 2},
        {"NAM=x;", 2},
        {"N=4;", 21},
        {"NUMPTS=4;", 22},
        {"C=1", 3},
        {"w=2;", 5},
        {"diel=4;", 9},
        {"DIELG=1;", 10},
        {"volt=1;", 12},
        {"bndyt=1;", 34},
        {"sfem_mesh_f=2;", 42},
        {"FIRST_FLOAT_INDEX=1", 46},
        {"XYZ=1", -1},
        {"=3", -1},
        {"CAPACITANCEX", -1},
    };
    for (const KeywordCase& c : cases) EXPECT_EQ(raphaelKeywordCode(c.token), c.code) << c.token;
}

TEST(RaphaelReader, LineSplitsAtBlanksParenthesesAndCommasButNotSemicolons) {
    std::vector<std::string> t = splitRaphaelLine("POLYGON (XN=1;,YN=2;)\tN=3;");
    std::vector<std::string> expected{"POLYGON", "XN=1;", "YN=2;", "N=3;"};
    EXPECT_EQ(t, expected);
    EXPECT_DOUBLE_EQ(raphaelValue("CX=-1.5;"), -1.5);
    EXPECT_DOUBLE_EQ(raphaelValue("CX"), 0.0);
}

struct StatusCase {
    const char* name;
    const char* text;
    int status;
    const char* message;  // expected on the error stream, or ""
};

TEST(RaphaelReader, StatementsThatEndTheReadWithAStatus) {
    // Appended to the cases with status 0, to give them a substrate and a window; the others must
    // fail on their own text.
    const char* tail =
        "BOX name=\"s\"; CX=0; CY=0.5; w=20; h=1; diel=4;\n"
        "WINDOW X1=-10; Y1=0; X2=10; Y2=10; DIEL=1;\n";
    const StatusCase cases[] = {
        {"two BOX on a line", "BOX BOX\n", -1, ""},
        {"BOX after a DIEL",
         "BOX name=\"a\"; CX=0; CY=0.5; w=1; h=1; diel=2; BOX name=\"b\"; CX=0; CY=2; w=1; h=1; "
         "diel=3;\n",
         0, ""},
        {"BOX after DIEL and VOLT", "BOX name=\"a\"; diel=2; volt=1; BOX\n", -1, ""},
        {"3-D input", "BLOCK name=\"a\";\n", -1, "Error: Cannot process 3D input.\n"},
        {"polygons only", "", -1, "ERROR: Input is not 2D raphael.\n"},
        {"vertex beyond the count", "POLYGON name=\"p\"; N=1; XN=0; YN=0; XN=1; YN=1; diel=2;\n",
         -1, "Input file syntax error\n"},
        {"no vertices", "POLYGON name=\"p\"; N=0;\n", -1, "Input file syntax error\n"},
        {"unsupported loss", "BOX name=\"a\"; TAND=0.1;\n", -1,
         "Unsupported parameter in RLGRP input\n"},
        {"window before shapes match", "BOX name=\"a\"; CX=0; CY=0; w=1; h=1;\nWINDOW X1=0;\n", -1,
         ""},
    };
    for (const StatusCase& c : cases) {
        MeshCase m;
        std::string text = c.text;
        // The case is found by its name and its text in the table is empty, so renaming it there
        // without changing this line would test an empty input instead.
        bool polygonsOnly = std::string(c.name) == "polygons only";
        if (polygonsOnly) {
            text = "POLYGON name=\"p\"; N=3; XN=0; YN=0; XN=1; YN=0; XN=0; YN=1; diel=2;\n";
        } else if (c.status == 0) {
            text += tail;
        }
        testing::internal::CaptureStderr();
        int status = m.read(text);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.name;
        // An empty message means that the error stream is not checked for that case, not that it
        // has to be empty.
        if (*c.message != '\0') {
            EXPECT_EQ(err, c.message) << c.name;
        }
    }
}

TEST(RaphaelReader, LongNameIsRefusedNotTruncated) {
    MeshCase m;
    // The value less its ";" may hold 240 characters; the line stays within 255.
    std::string name(241, 'a');
    // The name is one character over the limit, but the line has just 9 + 241 + 1 = 251
    // characters, so it is the name that is refused and not the line.
    testing::internal::CaptureStderr();
    int status = m.read("BOX name=" + name + ";\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Too long signal name");
    EXPECT_EQ(status, -1);
    MeshCase ok;
    ok.read("BOX name=" + std::string(240, 'b') + ";\n");
    ASSERT_EQ(ok.ctx.state.geometry.boxes.size(), 1u);
    EXPECT_EQ(ok.ctx.state.geometry.boxes[0].name.size(), 240u);

    MeshCase tooLong;
    testing::internal::CaptureStderr();
    // With 300 characters in the name the line itself is too long, so the message is the syntax
    // error and not the one for names.
    EXPECT_EQ(tooLong.read("BOX name=\"" + std::string(300, 'c') + "\";\n"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Input file syntax error\n");
}

TEST(RaphaelReader, BoxesPolygonsAndCirclesAreRead) {
    MeshCase m;
    ASSERT_EQ(
        m.read("BOX name=\"sub\"; CX=0; CY=0.5; w=20; h=1; diel=4;\n"
               "POLYGON name=\"tri\"; NUMPTS=3; XN=-1; YN=2; XN=1; YN=2; XN=0; YN=3; volt=1;\n"
               "CIRCLE name=\"c\"; N=8; CX=5; CY=5; RADIUS=0.5; volt=1;\n"
               "WINDOW X1=-10; Y1=0; X2=10; Y2=10; DIEL=1.5;\n"
               "POTENTIAL\n"),
        0);
    const FemGeometry& g = m.ctx.state.geometry;
    ASSERT_EQ(g.boxes.size(), 1u);
    EXPECT_EQ(g.boxes[0].name, "\"sub\"");
    EXPECT_DOUBLE_EQ(g.boxes[0].epsilon, 4.0);
    EXPECT_EQ(g.boxes[0].marker, 1);  // first dielectric
    // The circle is stored as a second polygon with its 8 points as vertices, and conductor ids
    // follow the order of the shapes in the text.
    ASSERT_EQ(g.polygons.size(), 2u);
    EXPECT_EQ(g.polygons[0].vertexCount, 3);
    EXPECT_DOUBLE_EQ(g.polygons[0].ys[2], 3.0);
    EXPECT_EQ(g.polygons[0].conductorId, 1);
    EXPECT_EQ(g.polygons[1].conductorId, 2);
    EXPECT_NEAR(g.polygons[1].xs[2], 5.0, 1e-12);  // j = 2 of 8: angle pi/2
    EXPECT_NEAR(g.polygons[1].ys[2], 5.5, 1e-12);
    EXPECT_DOUBLE_EQ(g.windowEpsilon, 1.5);
    EXPECT_EQ(m.ctx.state.outputMode, 1);
    EXPECT_EQ(m.ctx.state.polygonCount, 2);
    EXPECT_EQ(m.ctx.state.conductorCount, 2);
}

TEST(RaphaelReader, BoundaryKindsAreAlwaysNeumann) {
    MeshCase m;
    ASSERT_EQ(m.read("BOX name=\"s\"; CX=0; CY=0.5; w=20; h=1; diel=4;\n"
                     "WINDOW X1=-10; Y1=0; X2=10; Y2=10; DIEL=1;\n"
                     "BNDYTOP=1; BNDYBOTTOM=1;\n"),
              0);
    // The input asks for 1 on both sides and still gets 2.
    EXPECT_EQ(m.ctx.state.geometry.bndyTop, 2);
    EXPECT_EQ(m.ctx.state.geometry.bndyBottom, 2);
}

struct ListCase {
    const char* name;
    const char* list;
    int marker1;
    int marker2;
};

TEST(RaphaelReader, ConductorListGivesMarkers) {
    // The n-th listed name gives marker n + 2, and a shape that is not listed keeps 1. In the
    // continued case "# note #" is skipped but the signal1 after it is read, so signal2 gets 3 and
    // signal1 gets 4. When the keyword's own line holds no name, the names on later lines give no
    // markers, hence 1 and 1.
    const ListCase cases[] = {
        {"names on the line", "CAPACITANCE signal1; signal2;\n", 3, 4},
        {"reverse order", "CAPACITANCE signal2; signal1;\n", 4, 3},
        {"continued on the next lines", "CAPACITANCE signal2;\n# note # signal1;\n* skipped\nEND\n",
         4, 3},
        {"names only on later lines", "CAPACITANCE\nsignal1; signal2;\n", 1, 1},
        {"one listed", "CAPACITANCE signal2;\n", 1, 3},
    };
    for (const ListCase& c : cases) {
        MeshCase m;
        std::string text = std::string(coupledMicrostrip());
        // Puts the case's list in place of the one in the shared text. This relies on the word
        // CAPACITANCE being there; otherwise find returns npos and substr keeps the whole text.
        text = text.substr(0, text.find("CAPACITANCE")) + c.list;
        ASSERT_EQ(m.read(text), 0) << c.name;
        const FemGeometry& g = m.ctx.state.geometry;
        EXPECT_EQ(g.boxes[0].marker, 1) << c.name;  // gnd: never listed
        EXPECT_EQ(g.boxes[2].marker, c.marker1) << c.name;
        EXPECT_EQ(g.boxes[3].marker, c.marker2) << c.name;
        EXPECT_EQ(m.ctx.state.outputMode, 0);
    }
}

// Ten or more listed names: "signal1" begins "signal10" and on, yet each shape keeps the marker
// of its own name (before, signal1 took signal10's marker and had no node in the mesh). A name
// that only begins with the shape's still marks it when no name equals it.
TEST(RaphaelReader, ConductorListKeepsNamesThatBeginAnotherApart) {
    // From 10 names on, signal1 also begins signal10; with 21, signal2 begins signal20 and
    // signal21 as well. The reversed list puts those longer names ahead of the short ones.
    for (const int count : {10, 12, 21}) {
        for (const bool reversed : {false, true}) {
            std::string text = "BOX name=\"sub\"; CX=0; CY=0.5; w=80; h=1; diel=4.0;\n";
            for (int k = 1; k <= count; ++k)
                text += "BOX name=\"signal" + std::to_string(k) +
                        "\"; CX=" + std::to_string(3 * k - 40) +
                        "; CY=1.025; w=1; h=0.05; volt=1;\n";
            text += "WINDOW X1=-40; Y1=0; X2=40; Y2=10; DIEL=1.0;\nCAPACITANCE";
            for (int k = 1; k <= count; ++k)
                text += " signal" + std::to_string(reversed ? count + 1 - k : k) + ";";
            MeshCase m;
            ASSERT_EQ(m.read(text + "\n"), 0) << count;
            const FemGeometry& g = m.ctx.state.geometry;
            ASSERT_EQ(g.boxes.size(), static_cast<size_t>(count) + 1);
            // Box 0 is the substrate, so box k is signal k. With 10 names reversed, signal1 is
            // listed tenth and gets 12, while signal10 comes first and gets 3.
            for (int k = 1; k <= count; ++k)
                EXPECT_EQ(g.boxes[k].marker, 2 + (reversed ? count + 1 - k : k))
                    << count << (reversed ? " reversed" : "") << " signal" << k;
        }
    }
    MeshCase m;
    std::string text = std::string(coupledMicrostrip());
    text = text.substr(0, text.find("CAPACITANCE")) + "CAPACITANCE signal2x; signal12;\n";
    ASSERT_EQ(m.read(text), 0);
    EXPECT_EQ(m.ctx.state.geometry.boxes[2].marker, 4);  // signal1: only signal12 begins with it
    EXPECT_EQ(m.ctx.state.geometry.boxes[3].marker, 3);  // signal2: only signal2x
}

TEST(RaphaelReader, MeshFactorTakesTheSmallerOfFileAndEnvironment) {
    // Ahead of the shapes: tokens after a CAPACITANCE list would be read as names.
    const std::string text = "SFEM_MESH_FACT=4;\n";
    {
        // This block expects SFEM_MESH_FACTOR to be unset, or not below 4, in the environment the
        // tests run in.
        MeshCase m;
        ASSERT_EQ(m.read(text + coupledMicrostrip()), 0);
        EXPECT_DOUBLE_EQ(m.settings.SFEMGLMESHFACT, 4.0);
    }
    {
        ScopedEnv env("SFEM_MESH_FACTOR", "2");
        MeshCase m;
        ASSERT_EQ(m.read(text + coupledMicrostrip()), 0);
        EXPECT_DOUBLE_EQ(m.settings.SFEMGLMESHFACT, 2.0);
        EXPECT_DOUBLE_EQ(m.ctx.state.meshFactor, 2.0);
    }
    {
        // A negative value is not taken as the smaller one: with no factor in the text either, the
        // result is 1.
        ScopedEnv env("SFEM_MESH_FACTOR", "-3");
        MeshCase m;
        ASSERT_EQ(m.read(coupledMicrostrip()), 0);
        EXPECT_DOUBLE_EQ(m.settings.SFEMGLMESHFACT, 1.0);
    }
}

TEST(RaphaelReader, OrlaFileModeDropsThinBoxes) {
    MeshCase m;
    m.settings.SFEMGEODECIMAL = 2;  // tolerance 0.01
    // The first box is 0.005 high, under the tolerance, and is dropped; the second is 1 high and
    // stays.
    ASSERT_EQ(m.read("SFEM_ORLA_FILE=1;\n"
                     "BOX name=\"thin\"; CX=0; CY=2; w=1; h=0.005; diel=3;\n"
                     "BOX name=\"sub\"; CX=0; CY=0.5; w=20; h=1; diel=4;\n"
                     "WINDOW X1=-10; Y1=0; X2=10; Y2=10; DIEL=1;\n"),
              0);
    ASSERT_EQ(m.ctx.state.geometry.boxes.size(), 1u);
    EXPECT_EQ(m.ctx.state.geometry.boxes[0].name, "\"sub\"");
}

TEST(RaphaelReader, LevelMergeMovesABottomOntoAStoredTop) {
    MeshCase m;
    RaphaelBox lower{}, upper{};
    lower.cy = 0.5;
    lower.h = 1.0;       // top 1.0 stored
    upper.cy = 1.50004;  // bottom 1.00004, within 1e-4 of 1.0
    upper.h = 1.0;
    // The lower box goes first so that its top is there to be matched. The upper box then keeps
    // its own top while its bottom moves, which makes its height 1.00004 and its centre 1.50002.
    sfemMergeLevel(m.ctx, lower);
    sfemMergeLevel(m.ctx, upper);
    EXPECT_DOUBLE_EQ(upper.cy - upper.h / 2, 1.0);
    EXPECT_DOUBLE_EQ(upper.cy + upper.h / 2, 2.00004);
    EXPECT_EQ(m.ctx.lists.levels.size(), 1u);  // a moved box stores no level
}

TEST(MeshFileReader, ReadsNodesSegmentsMaterialsAndLimits) {
    MeshCase m;
    // The node, segment and material blocks each start with a count, and text after it such as "#
    // nodes" is passed over. A node line ends with its marker, segments refer to nodes from 0, and
    // material lines carry their own table index.
    std::istringstream in(
        "3 # nodes\n a 0 0 0 1\n b 1 0 0 1\n c 0 1 0 3\n"
        "2\n s 0 1 1\n t 1 2 3\n"
        "2 0\n 1 4.0\n 2 2.5\n"
        "0.01 0.5\n");
    ASSERT_EQ(readMeshFileStream(m.ctx, in), 0);
    EXPECT_EQ(m.ctx.lists.points.size(), 3u);
    EXPECT_EQ(m.ctx.lists.points[2].marker, 3);
    EXPECT_EQ(m.ctx.lists.segments[1].b, 2);
    EXPECT_EQ(m.ctx.state.materialCount, 2);
    EXPECT_DOUBLE_EQ(m.ctx.state.materials.entries[2].epsilon, 2.5);
    EXPECT_DOUBLE_EQ(m.ctx.state.meshLimits.maxArea, 0.01);
    EXPECT_DOUBLE_EQ(m.ctx.state.meshLimits.secondLimit, 0.5);

    MeshCase bad;
    std::istringstream badIn("2\n a 0 0 0 1\n b 1 0 0 1\n1\n s 0 7 1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(readMeshFileStream(bad.ctx, badIn), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid number of segments in mesh\n");
}

}  // namespace
