/*
 * Checks the reading of Raphael box files, from one BOX line up to a whole file, and the fitting
 * of the window to ground planes. A file becomes a linked list of boxes headed by the WINDOW, with
 * one value per box that holds either a permittivity or a conductor code. Later lines can change
 * earlier boxes: a WINDOW clips them and a CAPACITANCE line renumbers them. Whoever creates a list
 * has to free it with boxListFree().
 */
#include "RaphaelBoxFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace raphael;

namespace {

struct BoxCase {
    const char* line;
    double x1, x2, y1, y2, value;
};

TEST(BoxListTest, BoxLineGivesCornersAndValue) {
    // A box is given by centre and size: CX=1 with w=2 spans 0 to 2, and CY=2 with h=4 spans 0 to
    // 4. A diel is stored as it is, while volt=1 is stored as -1.
    const BoxCase cases[] = {
        {"BOX name=\"d1\"; CX=1; CY=2; w=2; h=4; diel=3.9;", 0, 2, 0, 4, 3.9},
        {"BOX name=\"c1\"; CX=1; CY=2; w=2; h=4; volt=1;", 0, 2, 0, 4, -1},
        // Keys in any case.
        {"\tbox name=c2; cx=1; Cy=2; W=2; H=4; VOLT=0.0;", 0, 2, 0, 4, 0},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.line);
        BoxNode node{};
        ASSERT_EQ(parseBoxLine(&node, c.line), 0);
        EXPECT_NEAR(node.x1, c.x1, 1e-12);
        EXPECT_NEAR(node.x2, c.x2, 1e-12);
        EXPECT_NEAR(node.y1, c.y1, 1e-12);
        EXPECT_NEAR(node.y2, c.y2, 1e-12);
        EXPECT_NEAR(node.value, c.value, 1e-12);
    }
}

TEST(BoxListTest, NameKeyIsReadOnlyInLowerCase) {
    BoxNode node{};
    ASSERT_EQ(parseBoxLine(&node, "BOX name=\"signal1\"; CX=0; CY=0; w=1; h=1; volt=0;"), 0);
    EXPECT_STREQ(node.name, "signal1");
    BoxNode upper{};
    // An upper-case NAME is passed over without an error: the box is accepted and stays unnamed.
    ASSERT_EQ(parseBoxLine(&upper, "BOX NAME=signal1; CX=0; CY=0; w=1; h=1; volt=0;"), 0);
    EXPECT_STREQ(upper.name, "");
}

TEST(BoxListTest, LongBoxNameIsRefusedWithoutEndingTheProcess) {
    BoxNode node{};
    const std::string line = "BOX name=" + std::string(32, 'x') + "; CX=0; CY=0; w=1; h=1; volt=0;";
    EXPECT_EQ(parseBoxLine(&node, line.c_str()), -1);
    EXPECT_STREQ(node.name, "");

    BoxList* list = boxListNew();
    FILE* f = fmemopen(const_cast<char*>(line.c_str()), line.size(), "r");
    // The bad line fails the whole reading, yet the list still belongs to the caller and is freed
    // below.
    EXPECT_EQ(readRaphaelBoxFile(list, f), -1);
    std::fclose(f);
    boxListFree(list);
}

// Pass out to keep the list, and then free it with boxListFree(); without it the list is freed
// here.
std::vector<BoxNode> readBoxes(const std::string& text, BoxList** out = nullptr) {
    BoxList* list = boxListNew();
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    EXPECT_EQ(readRaphaelBoxFile(list, f), 0);
    std::fclose(f);
    std::vector<BoxNode> nodes;
    // The copied nodes keep their next pointers into the list, so go through the vector by index.
    for (const BoxNode* n = list->first; n != nullptr; n = n->next) nodes.push_back(*n);
    if (out != nullptr)
        *out = list;
    else
        boxListFree(list);
    return nodes;
}

TEST(BoxListTest, WindowAfterTheBoxesStillClipsThem) {
    BoxList* list = nullptr;
    const auto nodes = readBoxes(
        "$ title\n"
        "BOX name=\"diel1\"; CX=0; CY=5; w=100; h=10; diel=4;\n"
        "BOX name=\"signal1\"; CX=0; CY=5; w=2; h=1; volt=0.0;\n"
        "WINDOW X1=-10; Y1=0; X2=10; Y2=8; DIEL=1.0;\n"
        "OPTIONS UNIT=1e-06; SET_GRID=6000; FAC_REGRID=1.2; REGRID_TOL=0.25; MAX_REGRID=7.9;\n"
        "POTENTIAL\n",
        &list);
    ASSERT_EQ(nodes.size(), 3u);
    // The WINDOW comes first in the list even though it was read last. It cuts diel1 from -50..50
    // to -10..10 in x and lowers its top from 10 to 8.
    EXPECT_STREQ(nodes[0].name, "WINDOW");
    EXPECT_EQ(nodes[1].x1, -10);
    EXPECT_EQ(nodes[1].x2, 10);
    EXPECT_EQ(nodes[1].y2, 8);
    EXPECT_EQ(nodes[2].x1, -1);  // inside: untouched
    EXPECT_DOUBLE_EQ(list->regridTol, 0.25);
    // The 7.9 in the file is cut to a whole number, not rounded.
    EXPECT_EQ(list->maxRegrid, 7);
    EXPECT_EQ(list->conductorCount, 1);
    boxListFree(list);
}

TEST(BoxListTest, CapacitanceListNumbersConductorsInListOrder) {
    BoxList* list = nullptr;
    const auto nodes = readBoxes(
        "WINDOW X1=-10; Y1=-10; X2=10; Y2=10; DIEL=1.0;\n"
        "BOX name=\"signal1\"; CX=-2; CY=0; w=1; h=1; volt=0.0;\n"
        "BOX name=\"signal2\"; CX=2; CY=0; w=1; h=1; volt=0.0;\n"
        "BOX name=\"signal3\"; CX=4; CY=0; w=1; h=1; volt=0.0;\n"
        "BOX name=\"ret\"; CX=0; CY=-5; w=20; h=1; volt=1;\n"
        "BOX name=\"signal3\"; CX=0; CY=5; w=1; h=1; diel=3;\n"
        "CAPACITANCE signal2; signal1; ret;\n"
        "                 signal3;\n",
        &list);
    ASSERT_EQ(nodes.size(), 6u);
    // The code is minus the place in the CAPACITANCE list: signal2 is first and gets -1, signal1
    // gets -2. The return takes the third place but is stored as 0, so signal3 gets -4.
    EXPECT_EQ(nodes[1].value, -2);
    EXPECT_EQ(nodes[2].value, -1);
    EXPECT_EQ(nodes[3].value, -4);  // continued on the indented line
    EXPECT_EQ(nodes[4].value, 0);
    // This box shares the name signal3 with a conductor and is still not renumbered.
    EXPECT_EQ(nodes[5].value, 3);  // dielectrics keep their permittivity
    EXPECT_EQ(list->conductorCount, -1);
    boxListFree(list);
}

struct FitCase {
    const char* name;
    const char* boxes;
    double y1, y2;
};

TEST(BoxListTest, WindowFitsTheGroundPlanes) {
    // The window moves to the outer face of a plane: CY=-1 with h=2 puts the bottom at -2, and
    // CY=9 puts the top at 10. A side without a plane keeps its 50 or -50.
    const FitCase cases[] = {
        {"plane below",
         "BOX name=\"signal0\"; CX=0; CY=-1; w=20; h=2; volt=0;\n"
         "BOX name=\"signal1\"; CX=0; CY=3; w=1; h=1; volt=0;\n",
         -2, 50},
        {"planes around",
         "BOX name=\"signal0\"; CX=0; CY=-1; w=20; h=2; volt=0;\n"
         "BOX name=\"signal0\"; CX=0; CY=9; w=20; h=2; volt=0;\n"
         "BOX name=\"signal1\"; CX=0; CY=3; w=1; h=1; volt=0;\n",
         -2, 10},
        {"plane above",
         "BOX name=\"signal0\"; CX=0; CY=9; w=20; h=2; volt=0;\n"
         "BOX name=\"signal1\"; CX=0; CY=3; w=1; h=1; volt=0;\n",
         -50, 10},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        BoxList* list = nullptr;
        readBoxes(std::string("WINDOW X1=-10; Y1=-50; X2=10; Y2=50; DIEL=1.0;\n") + c.boxes, &list);
        boxListFitWindow(list);
        EXPECT_EQ(list->first->y1, c.y1);
        EXPECT_EQ(list->first->y2, c.y2);
        // Fitting must not leave a box sticking out of the smaller window.
        for (const BoxNode* n = list->first->next; n != nullptr; n = n->next) {
            EXPECT_GE(n->y1, c.y1);
            EXPECT_LE(n->y2, c.y2);
        }
        boxListFree(list);
    }
}

}  // namespace
