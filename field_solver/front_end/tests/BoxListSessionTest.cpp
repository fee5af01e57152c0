// The stack flow's box list as session geometry: which boxes become dielectrics, which
// conductors get a terminal and of which group, and the metal layer a conductor lies in.

#include "BoxListSession.h"
#include "ProcessTables.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct SessionDeleter {
    void operator()(orlaSession* s) const { inductSessionRelease(s); }
};
struct TableDeleter {
    void operator()(DielectricTable* t) const { dielectricTableFree(t); }
};

struct Layer {
    const char* name;
    double bottom, top, conductivity;
};

// Layers of a process-driven stack (um), bottom up, as the stack flow's table holds them.
std::unique_ptr<DielectricTable, TableDeleter> makeTable(const std::vector<Layer>& layers) {
    auto* t = static_cast<DielectricTable*>(std::calloc(1, sizeof(DielectricTable)));
    dielectricTableAllocate(t, static_cast<int>(layers.size()));
    for (size_t i = 0; i < layers.size(); ++i) {
        std::snprintf(t->names[i], kOrlaTextSize, "%s", layers[i].name);
        t->bottom[i] = layers[i].bottom;
        t->top[i] = layers[i].top;
        t->conductivity[i] = layers[i].conductivity;
        t->epsilon[i] = 3.9;
    }
    return std::unique_ptr<DielectricTable, TableDeleter>(t);
}

// m1 (10 .. 12 um) and m2 (20 .. 21 um) between dielectrics; m3 is a metal of the process
// that the table does not hold.
const std::vector<Layer> kTwoMetals = {{"ild1", 0, 10, 0},
                                       {"m1_diel", 10, 12, 5.8e7},
                                       {"ild2", 12, 20, 0},
                                       {"m2_diel", 20, 21, 4e7},
                                       {"ild3", 21, 30, 0}};

class BoxListSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        layerNamesFree();
        for (const char* n : {"p", "m1", "m2", "m3", "c4"}) layerNamesAppend(n);
        orlaSession* s = nullptr;
        ASSERT_EQ(inductSessionCreate(&s, "ses"), 0);
        session_.reset(s);
        useTable(kTwoMetals);
    }
    void TearDown() override { layerNamesFree(); }

    void useTable(const std::vector<Layer>& layers) {
        table_ = makeTable(layers);
        session_->dielectricTable = table_.get();
    }

    std::unique_ptr<orlaSession, SessionDeleter> session_;
    std::unique_ptr<DielectricTable, TableDeleter> table_;
};

TEST_F(BoxListSessionTest, ConductorLayerAllowsOnePercentOfTheLayerThickness) {
    struct Case {
        double y1, y2;
        int expected;
    };
    const Case cases[] = {
        {10, 12, 1},          // exactly m1
        {9.99, 12.01, 1},     // 0.01 out of a 2 um layer on both sides: inside the 1 %
        {9.97, 12, -1},       // 0.03 below m1: more than 1 %
        {10, 12.03, -1},      // 0.03 above m1
        {10.5, 11.5, 1},      // thinner than its layer
        {20.005, 21.009, 3},  // m2 is 1 um: 0.01 allowed
        {20, 21.011, -1},    {15, 16, -1},  // inside a dielectric
        {-0.2, 0, -1},                      // a plane below the stack
        {10, 21, -1},                       // through both metals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y1) + " .. " + std::to_string(c.y2));
        EXPECT_EQ(cubeDielectricIndex(session_.get(), c.y1, c.y2), c.expected);
    }
}

TEST_F(BoxListSessionTest, ViaLayerAboveTheMetalRaisesItsTop) {
    // With VIA1_ES more than one entry above m1, m1's top is the top of the entry below it.
    useTable({{"ild1", 0, 10, 0},
              {"m1_diel", 10, 12, 5.8e7},
              {"m1_cap", 12, 13, 0},
              {"VIA1_ES", 13, 15, 0}});
    EXPECT_EQ(cubeDielectricIndex(session_.get(), 10, 13), 1);
    EXPECT_EQ(cubeDielectricIndex(session_.get(), 10, 14), -1);
}

TEST_F(BoxListSessionTest, NoTableMeansNoLayer) {
    session_->dielectricTable = nullptr;
    EXPECT_EQ(cubeDielectricIndex(session_.get(), 10, 12), -1);
}

// A cross-section as the stack flow writes it, read with the box-file reader.
std::unique_ptr<raphael::BoxList, void (*)(raphael::BoxList*)> readList(const std::string& text) {
    std::unique_ptr<raphael::BoxList, void (*)(raphael::BoxList*)> list(raphael::boxListNew(),
                                                                        &raphael::boxListFree);
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
        EXPECT_EQ(raphael::readRaphaelBoxFile(list.get(), f), 0);
        std::fclose(f);
    }
    return list;
}

TEST_F(BoxListSessionTest, BoxesBecomeDielectricsAndGroupedConductors) {
    const std::string file =
        "\tBOX name=\"ild1\"; CX=0; CY=5; w=100; h=10; diel=3.5;\n"
        "\tBOX name=\"m1_diel\"; CX=0; CY=11; w=100; h=2; diel=4;\n"
        "\tBOX name=\"signal3\"; CX=-10; CY=11; w=4; h=2; volt=0;\n"
        "\tBOX name=\"m2_probe\"; CX=0; CY=20.5; w=2; h=1; volt=0;\n"
        "\tBOX name=\"return\"; CX=10; CY=11; w=4; h=2; volt=0;\n"
        "\tBOX name=\"signal12\"; CX=30; CY=20.5; w=4; h=1; volt=0;\n"
        "\tBOX name=\"return_pln\"; CX=0; CY=-0.1; w=100; h=0.2; volt=0;\n"
        "   WINDOW X1=-50; Y1=-0.2; X2=50; Y2=30; DIEL=1.0;\n";
    auto list = readList(file);
    ASSERT_EQ(boxListToSession(session_.get(), list.get()), 0) << session_->message;

    struct Expected {
        int kind;             // input value: 1 dielectric, 0 conductor
        double first;         // permittivity, or the conductor's box value
        double conductivity;  // S/m
        int group;            // terminal group; -1 for no point and no terminal
    };
    // The WINDOW head comes first; conductors take their layer's conductivity, the plane below
    // the stack the session's default and no terminal; a name without a role keeps the group of
    // the conductor before it.
    const Expected expected[] = {
        {1, 1.0, 0, -1}, {1, 3.5, 0, -1},  {1, 4.0, 0, -1}, {0, 0, 5.8e7, 3},
        {0, 0, 4e7, 3},  {0, 0, 5.8e7, 0}, {0, 0, 4e7, 12}, {0, 0, 10000.0, -1},
    };
    std::vector<const SessionInputNode*> inputs;
    for (const SessionInputNode* n = session_->inputs; n != nullptr; n = n->next)
        inputs.push_back(n);
    ASSERT_EQ(inputs.size(), std::size(expected));

    // Points are numbered from 1 in list order; each terminal joins its point to a group.
    std::vector<int> groupOfPoint;
    for (const SessionInputNode* t = session_->terminals; t != nullptr; t = t->next) {
        int32_t pointId = 0;  // a terminal's record begins with its point id
        std::memcpy(&pointId, t->data, sizeof pointId);
        EXPECT_EQ(pointId, static_cast<int>(groupOfPoint.size()) + 1);
        groupOfPoint.push_back(t->value);
    }
    size_t point = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("input " + std::to_string(i + 1));
        const auto& box = *static_cast<const SessionBox*>(inputs[i]->data);
        EXPECT_EQ(inputs[i]->id, static_cast<int>(i) + 1);
        EXPECT_EQ(inputs[i]->type, 0);
        EXPECT_EQ(inputs[i]->value, expected[i].kind);
        EXPECT_DOUBLE_EQ(box.epsilon, expected[i].first);
        EXPECT_DOUBLE_EQ(box.conductivity, expected[i].conductivity);
        if (expected[i].group < 0) continue;
        ASSERT_LT(point, groupOfPoint.size());
        EXPECT_EQ(groupOfPoint[point], expected[i].group);
        // The point lies at the box centre, so INDUCT and CUBE find the box through it.
        ++point;
        EXPECT_EQ(sessionBoxIdOfPoint(session_.get(), static_cast<int>(point)), inputs[i]->id);
    }
    EXPECT_EQ(point, groupOfPoint.size());

    // Regrouped at the end: return group 0, then 3 (two members) and 12.
    ASSERT_EQ(session_->groupCount, 3);
    EXPECT_EQ(session_->groupLabels[0], 0);
    EXPECT_EQ(session_->groupLabels[1], 3);
    EXPECT_EQ(session_->groupSizes[1], 2);
    EXPECT_EQ(session_->groupLabels[2], 12);
}

TEST_F(BoxListSessionTest, WithoutATableNoConductorGetsATerminal) {
    session_->dielectricTable = nullptr;
    auto list = readList(
        "\tBOX name=\"signal1\"; CX=0; CY=11; w=4; h=2; volt=0;\n"
        "   WINDOW X1=-50; Y1=0; X2=50; Y2=30; DIEL=1.0;\n");
    ASSERT_EQ(boxListToSession(session_.get(), list.get()), 0);
    EXPECT_EQ(session_->terminals, nullptr);
    EXPECT_EQ(session_->groupCount, 0);
    ASSERT_NE(session_->inputs, nullptr);
    ASSERT_NE(session_->inputs->next, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<const SessionBox*>(session_->inputs->next->data)->conductivity,
                     10000.0);
}

}  // namespace
