/*
 * Checks how layer stacks are read from manual process files and from UPF files, and how the
 * resulting tables correct a conductor. A reading fills the tables it is handed, but the layer
 * names and scattering coefficients go into process-wide tables. Name lookups and conductor
 * corrections then use those shared tables, so names must be set or read first. Tests must also
 * release the shared tables at the end, which the Read helper does for process files and the
 * LayerNamesTest fixture does for the rest.
 */
#include "ChildProcess.h"
#include "ProcessCoefficients.h"
#include "ProcessFile.h"
#include "ProcessTables.h"
#include "SessionOps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Tables of one reading of a manual process file.
struct Read {
    // Both tables start as zeroed heap blocks, so counts are 0 and pointers null before the reader
    // fills them.
    DielectricTable& table;
    DlrDlcTable& metals;
    int rc = 0;

    explicit Read(const std::string& text, int inclScatt = 0)
        : table(*static_cast<DielectricTable*>(std::calloc(1, sizeof(DielectricTable)))),
          metals(*static_cast<DlrDlcTable*>(std::calloc(1, sizeof(DlrDlcTable)))) {
        const std::string path = makeTempDir() + "/p.stack";
        writeFile(path, text);
        rc = readProcessFile(&table, &metals, path.c_str(), inclScatt);
    }
    // Besides its own two tables, this releases the process-wide names and coefficients, so
    // nothing from one reading is left for the next. Check names() and layerCoeffTable() while the
    // Read still lives.
    ~Read() {
        dielectricTableFree(&table);
        dlrDlcTableFree(&metals);
        layerNamesFree();
        layerCoeffTableFree();
    }
    // A copy would refer to the same two tables, and both destructors would free them.
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;

    int entry(const char* name) const { return findNameIndex(&table, name); }
};

// Returns a copy of the shared list, which stays usable after layerNamesFree().
std::vector<std::string> names() {
    return layerNameTable().names;
}

// The list runs bottom up with "p" at index 0 and "c4" at the end, so with no metal skipped m1 has
// index 1.
const std::vector<std::string> kThreeMetals = {"p", "m1", "m2", "m3", "c4"};

// The last line of the file is the lowest layer. Summing H upwards gives M1 0 to 0.3, ILD1 to 2.3,
// M2 to 2.8, ILD2 to 3.8 and M3 to 4.6.
TEST(ProcessFileTest, PlainKeywordLayersFromTheTopDown) {
    Read r(
        "* three metals, top down\n"
        "M3 H=0.8UM E=1 CONDUCTIVITY=4E7\n"
        "ILD2 H=1 E=4.2\n"
        "M2 H=0.5UM E=1 CONDUCTIVITY=5.8E7\n"
        "\n"
        "ILD1 H=2 E=3.9 TAND=0.01\n"
        "M1 H=0.3 E=1 SIGMA=3E7\n");
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(names(), kThreeMetals);
    ASSERT_EQ(r.table.count, 5);
    EXPECT_EQ(r.table.metalCount, 3);
    // The first entry is the bottom layer; heights run up from 0.
    EXPECT_STREQ(r.table.names[0], "m1_diel");
    EXPECT_DOUBLE_EQ(r.table.top[0], 0.3);
    // SIGMA= is read as another spelling of CONDUCTIVITY=.
    EXPECT_EQ(r.table.conductivity[0], 3e7);
    const int m2 = r.entry("m2_diel");
    ASSERT_EQ(m2, 2);
    EXPECT_DOUBLE_EQ(r.table.bottom[m2], 2.3);
    EXPECT_DOUBLE_EQ(r.table.top[m2] - r.table.bottom[m2], 0.5);  // 0.5UM is 0.5 um
    EXPECT_STREQ(r.table.names[1], "ILD1");
    EXPECT_DOUBLE_EQ(r.table.stackHeight, 4.6);
    // The metal table: entry 2q+1 for the q-th metal from the bottom.
    ASSERT_EQ(r.metals.count, 3);
    EXPECT_EQ(r.metals.conductivity[1], 3e7);
    EXPECT_DOUBLE_EQ(r.metals.bottom[3], 2.3);
    // M3 is the third metal, q = 2, so its entry is 2 x 2 + 1 = 5.
    EXPECT_EQ(r.metals.conductivity[5], 4e7);
    EXPECT_DOUBLE_EQ(r.metals.totalHeight, 4.6);
}

// For M1 the written heights serve only for the thickness, 7.5 - 7 = 0.5. It rests on OX, which is
// 2 thick, and so spans 2.0 to 2.5. The two plane lines add no name to the list, and OX, not the
// back plane, is entry 0.
TEST(ProcessFileTest, PositionalLayersTakeTheirHeightsFromTheRunningTotal) {
    Read r("TOPPLANE 1 5e7\nPROCESS\nM1 7 7.5 1 5.8E7 0.01 0.02\nOX 0 2 3.9 0\nBACKPLANE 1 5e7\n");
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"p", "m1", "c4"}));
    const int m1 = r.entry("m1_diel");
    ASSERT_EQ(m1, 1);
    EXPECT_DOUBLE_EQ(r.table.bottom[m1], 2.0);  // not 7 as written
    EXPECT_DOUBLE_EQ(r.table.top[m1], 2.5);
    EXPECT_EQ(r.table.dlr[m1], 0.01);
    EXPECT_EQ(r.table.dlc[m1], 0.02);
    EXPECT_EQ(r.metals.dlc[1], 0.02);
    EXPECT_EQ(r.table.epsilon[0], 3.9);
}

// The ILD prefix is dropped when a metal name follows it, so ILDM2 becomes the metal m2. A stack
// may start at m2: the name list then holds no m1, and the metal's values still go to entry 1 as
// the lowest metal.
TEST(ProcessFileTest, KeywordFormAndIldPrefix) {
    Read r("ILDM2 Z=3 H=0.4 E=1 CONDUCTIVITY=2E7 DLR=0.03 DLC=0.04\nILD Z=0 H=3 E=4\n");
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"p", "m2", "c4"}));
    EXPECT_STREQ(r.table.names[1], "m2_diel");
    EXPECT_DOUBLE_EQ(r.table.bottom[1], 3.0);
    EXPECT_EQ(r.table.dlr[1], 0.03);
    EXPECT_EQ(r.metals.dlc[1], 0.04);
}

TEST(ProcessFileTest, Sections) {
    const std::string layers = "M2 H=0.5 E=1 SIGMA=5E7\nILD H=1 E=4\nM1 H=0.5 E=1 SIGMA=5E7\n";
    Read r(layers +
           "__AIRGAP__\nM1 0.2 1.0\n__ADDITIONAL_DIELECTRIC__\nM2 ADDE=7 ADDY=0.1 ADDH=0.05\n");
    ASSERT_EQ(r.rc, 0);
    ASSERT_GT(r.metals.airGapCount, 1);
    // Section values are indexed by place in the name list, M1 at 1 and M2 at 2, not by the 2q+1
    // rule of the metal entries. Air gap spacing is converted to metres, while the added
    // dielectric's thickness and offset stay as written.
    EXPECT_DOUBLE_EQ(r.metals.airGapSpacing[1], 2e-7);  // metres
    EXPECT_EQ(r.metals.airGapEpsilon[1], 1.0);
    // M2 has no line in the air gap section, so its entry stays 0.
    EXPECT_EQ(r.metals.airGapEpsilon[2], 0.0);
    ASSERT_GT(r.metals.addedCount, 2);
    EXPECT_EQ(r.metals.addedThickness[2], 0.05);
    EXPECT_EQ(r.metals.addedEpsilon[2], 7.0);
    EXPECT_EQ(r.metals.addedOffset[2], 0.1);

    // One flaw each, in order: a comment or a blank line in place of an entry, a missing value, a
    // layer not in the stack, trailing characters after a number, a NaN, an unknown key in place
    // of ADDH, and no ADDH at all.
    const char* bad[] = {"__AIRGAP__\n* a comment\n",
                         "__AIRGAP__\n\n",
                         "__AIRGAP__\nM1 0.2\n",
                         "__AIRGAP__\nM7 0.2 1\n",
                         "__AIRGAP__\nM1 0.2x 1\n",
                         "__AIRGAP__\nM1 0.2 nan\n",
                         "__ADDITIONAL_DIELECTRIC__\nM1 ADDE=7 ADDY=0.1 ADDT=0.05\n",
                         "__ADDITIONAL_DIELECTRIC__\nM1 ADDE=7 ADDY=0.1\n"};
    for (const char* section : bad) {
        SCOPED_TRACE(section);
        // Each b frees the shared names and coefficients while r is still alive, and r frees them
        // again at the end, so those functions have to accept tables that are already empty.
        Read b(layers + section);
        EXPECT_EQ(b.rc, -1080);
    }
}

TEST(ProcessFileTest, MissingFileIsAnUnsupportedStack) {
    DielectricTable table{};
    DlrDlcTable metals{};
    EXPECT_EQ(readProcessFile(&table, &metals, "/nonexistent/p.stack", 0), -1080);
    // Even a failed reading leaves "p" in the shared list. No Read object cleans up here, hence
    // the explicit layerNamesFree() below.
    EXPECT_EQ(names(), std::vector<std::string>{"p"});
    EXPECT_EQ(table.names, nullptr);  // nothing was allocated
    layerNamesFree();
}

TEST(ProcessFileTest, ScatteringKeysOfEachMetal) {
    Read r(
        "M2 H=0.6 E=1 CONDUCTIVITY=4E7 MFP=0.05\nILD H=1 E=4\n"
        "M1 TC=0.5 E=1 CONDUCTIVITY=5E7 MFP=0.04 TB=0.1 A0=1 A1=0.5 P=0.3 RT=1.1 RHOB=0.02 "
        "TE=0.004 SLD=0.01 CBS=0.02 DLR=0.1 DLC=0.2\n",
        1);
    ASSERT_EQ(r.rc, 0);
    const LayerCoeffTable* t = layerCoeffTable();
    ASSERT_NE(t, nullptr);
    ASSERT_GE(t->rows.size(), 2u);
    // Rows run from the bottom metal up and have no row for "p", so M1 is row 0 although its name
    // index is 1.
    const LayerCoeffRow& m1 = t->rows[0];
    EXPECT_EQ(m1.tc, 0.5);
    EXPECT_EQ(m1.mfp, 0.04);
    EXPECT_EQ(m1.tb, 0.1);
    EXPECT_EQ(m1.a1, 0.5);
    EXPECT_EQ(m1.p, 0.3);
    EXPECT_EQ(m1.rt, 1.1);
    EXPECT_EQ(m1.rhob, 0.02);
    EXPECT_EQ(m1.te, 0.004);
    EXPECT_EQ(m1.sld, 0.01);
    EXPECT_EQ(m1.cbs, 0.02);
    EXPECT_EQ(m1.dlc, 0.2);
    EXPECT_DOUBLE_EQ(m1.rho, 2e-8);  // 1 / CONDUCTIVITY
    EXPECT_EQ(t->rows[1].tc, 0.6);   // H= is the thickness too
    EXPECT_EQ(t->rows[1].mfp, 0.05);
}

// Everything from the last U on is dropped, which strips a UM unit; text without a U comes back
// unchanged.
TEST(ProcessFileTest, CutAtLastU) {
    EXPECT_EQ(cutAtLastU("H=0.5UM"), "H=0.5");
    EXPECT_EQ(cutAtLastU("H=0.5"), "H=0.5");
}

// --- metal layer names and coefficients from a UPF ---

std::string writeUpf(const std::string& interconnect) {
    // The entries are wrapped in a complete library named TT, with a model ahead of the
    // interconnect section. Each line of the argument must end in a newline, since "end" follows
    // it directly.
    const std::string path = makeTempDir() + "/tech.upf";
    writeFile(path, "+++TT\nmodel \"a\" w=1\ninterconnect\n" + interconnect + "end\n");
    return path;
}

class LayerNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("OSPREY_DIRECT_SERVER_IP");
        gSolverFamily = kFamilyInduct;  // a root without a family session
    }
    void TearDown() override {
        layerNamesFree();
        layerCoeffTableFree();
        // Only a test that called sessionCreateRelease(0) has a root to give back; the argument 1
        // releases it.
        if (gSessionRoot != nullptr) sessionCreateRelease(1);
    }
    // Replaces the shared list directly, so lookups can be tested without reading a file.
    static void setNames(std::vector<std::string> n) { layerNameTable().names = std::move(n); }
};

TEST_F(LayerNamesTest, MetalsCountedByProbingTheInterconnectEntries) {
    std::string entries;
    // Writes rrm2m1 up to rrm8m7, which implies the metals m1 to m8. With tm1 on top of m8 the
    // count is 9, and "p" and "c4" are not part of it.
    for (int m = 1; m <= 7; ++m)
        entries += "rrm" + std::to_string(m + 1) + "m" + std::to_string(m) + " rho=0.02\n";
    entries += "rrtm1m8 rho=0.01\nrrtm1f rho=0.01\n";
    const std::string path = writeUpf(entries);
    UpfPtr upf;
    ASSERT_EQ(upfCreate(path.c_str(), "TT", &upf), 0);
    EXPECT_EQ(countUpfMetalLayers(upf.get()), 9);
    ASSERT_EQ(readUpfLayers(path.c_str(), "TT", upf.get(), 0), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"p", "m1", "m2", "m3", "m4", "m5", "m6", "m7",
                                                 "m8", "tm1", "c4"}));
}

// The stacklayer numbers set the order, not the l0 to l4 list: m1 is 1, mim 3, m2 4 and c4 5. The
// via never becomes a name.
TEST_F(LayerNamesTest, MetalsFromTheConductorTable) {
    const std::string path = writeUpf(
        "conductors l0=\"c4\" l1=\"m2\" l2=\"mim\" l3=\"via1\" l4=\"m1\"\n"
        "c4 lnfnum=1 gdsnum=1 stacklayer=5 type1=\"bump\"\n"
        "m2 lnfnum=2 gdsnum=2 stacklayer=4 type1=\"rvmetal\"\n"
        "mim lnfnum=3 gdsnum=3 stacklayer=3 type1=\"cap\" mimtop=1\n"
        "via1 lnfnum=4 gdsnum=4 stacklayer=2 type1=\"via\"\n"
        "m1 lnfnum=5 gdsnum=5 stacklayer=1 type1=\"rvmetal\"\n");
    UpfPtr upf;
    ASSERT_EQ(upfCreate(path.c_str(), "TT", &upf), 0);
    ASSERT_EQ(readUpfLayers(path.c_str(), "TT", upf.get(), 0), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"p", "m1", "m2", "c4"}));
    // With the last argument 1 the mim layer is kept as well. The second reading replaces the
    // names of the first instead of adding to them.
    ASSERT_EQ(readUpfLayers(path.c_str(), "TT", upf.get(), 1), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"p", "m1", "mim", "m2", "c4"}));
}

TEST_F(LayerNamesTest, LayerIndexLookup) {
    setNames({"p", "m1", "m2", "c4"});
    struct Case {
        const char* name;
        int index;
    };
    // Case is ignored, and a "_diel" ending or a closing brace is cut off. The name must then
    // match in full, so "m10_x" does not pass for m1. "p" is in the list at index 0 but is not a
    // stack layer.
    const Case cases[] = {{"M1", 1}, {"m1_diel", 1}, {"M1}", 1}, {"m10_x", -1}, {"p", -1},
                          {"", -1},  {"C4", 3},      {"m2", 2},  {"_m1", -1},   {"m3", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stackLayerIndex(c.name), c.index);
    }
    EXPECT_TRUE(isStackLayer("M2"));
    EXPECT_FALSE(isStackLayer("P"));
}

TEST_F(LayerNamesTest, UpfParameterLookup) {
    const std::string path = makeTempDir() + "/h.upf";
    writeFile(path,
              "+++TT corner=2\nmodel \"n1\" type=\"nmos\" vth=0.3\nmodel \"n1\" vth=0.9\n"
              "interconnect\nrrm1f rho=0.02 name=\"x\"\nend\n");
    UpfPtr upf;
    ASSERT_EQ(upfCreate(path.c_str(), "TT", &upf), 0);
    double v = -1;
    EXPECT_EQ(upfGetParam(upf.get(), "interconnect", "rrm1f", nullptr, "rho", 0, &v), 0);
    EXPECT_EQ(v, 0.02);
    // Reset to a value the file does not hold, so that a write by the failing call would show.
    v = -1;
    EXPECT_EQ(upfGetParam(upf.get(), "interconnect", "rrm1f", nullptr, "name", 0, &v), -4);
    EXPECT_EQ(v, -1.0);  // a quoted value leaves the number alone
    // A missing entry is no error: the call returns 0 and hands back the default, here 5.
    EXPECT_EQ(upfGetParam(upf.get(), "interconnect", "rrm9f", nullptr, "rho", 5, &v), 0);
    EXPECT_EQ(v, 5.0);
    EXPECT_EQ(upfGetParam(upf.get(), "header", "", nullptr, "corner", 0, &v), 0);
    EXPECT_EQ(v, 2.0);
    // Asking for type nmos gives the first n1 with 0.3, not the untyped second one with 0.9.
    EXPECT_EQ(upfGetParam(upf.get(), "model", "n1", "nmos", "vth", 0, &v), 0);
    EXPECT_EQ(v, 0.3);
}

// Two metals; the "u" entries hold other resistivities.
const char kTwoMetals[] =
    "crm1f td=1 tc=0.5\nrrm1f rho=0.02 tb=0 te=0\nsrm1f dlr=0.01 dlc=0.02\n"
    "crm2m1 td=0.8 tc=0.6\nrrm2m1 rho=0.04\nsrm2m1 dlr=0.03 dlc=0.04\n"
    "crm1fu td=1 tc=0.5\nrrm1fu rho=0.01\ncrm2m1u td=0.8 tc=0.6\nrrm2m1u rho=0.01\n"
    "crc4f td=5\n";

TEST_F(LayerNamesTest, StackSetupFromAUpf) {
    for (const bool degraded : {false, true}) {
        SCOPED_TRACE(degraded);
        const std::string path =
            writeUpf(std::string(kTwoMetals) + (degraded ? "rrpfc4u rho=1\n" : ""));
        DlrDlcTable& t = *static_cast<DlrDlcTable*>(std::calloc(1, sizeof(DlrDlcTable)));
        // DEGRESISTFLAG asks for the "u" set only where the UPF has rrpfc4u.
        ASSERT_EQ(readUpfStackSetup(&t, path.c_str(), "TT", 25, 1, 0), 0);
        EXPECT_EQ(names(), (std::vector<std::string>{"p", "m1", "m2", "c4"}));
        ASSERT_EQ(t.count, 2);
        // Dielectrics sit at even entries and metals at odd ones. Each td is a gap above the metal
        // below: m1 spans 1.0 to 1.5, then 0.8 of dielectric puts m2 at 2.3 to 2.9.
        EXPECT_DOUBLE_EQ(t.top[0], 1.0);
        EXPECT_DOUBLE_EQ(t.bottom[1], 1.0);
        EXPECT_DOUBLE_EQ(t.top[1], 1.5);
        EXPECT_DOUBLE_EQ(t.bottom[2], 1.5);
        EXPECT_DOUBLE_EQ(t.top[2], 2.3);
        EXPECT_DOUBLE_EQ(t.top[3], 2.9);
        // The td of crc4f is the whole height of 5, not a gap added on top of m2's 2.9.
        EXPECT_DOUBLE_EQ(t.totalHeight, 5.0);
        // 1e3 / (thickness 0.5 um x rho): 1e5 S/m plain, 2e5 with the "u" resistivity 0.01.
        EXPECT_NEAR(t.conductivity[1], degraded ? 2e5 : 1e5, 1e-6);
        EXPECT_NEAR(t.conductivity[3], degraded ? 1e3 / (0.6 * 0.01) : 1e3 / (0.6 * 0.04), 1e-6);
        // The "u" set has no srm entries, so both corrections fall back to 0.
        EXPECT_EQ(t.dlr[1], degraded ? 0.0 : 0.01);
        EXPECT_EQ(t.dlc[3], degraded ? 0.0 : 0.04);
        dlrDlcTableFree(&t);
    }
    DlrDlcTable t{};
    EXPECT_EQ(readUpfStackSetup(&t, "/nonexistent/x.upf", "TT", 25, 0, 0), -2);
}

TEST_F(LayerNamesTest, DlrDlcCorrection) {
    setNames({"p", "m1", "c4"});
    DlrDlcTable& t = *static_cast<DlrDlcTable*>(std::calloc(1, sizeof(DlrDlcTable)));
    dlrDlcTableAllocate(&t, 1);
    // One metal was allocated, and its values sit at entry 2 x 0 + 1 = 1.
    t.dlr[1] = 0.1;
    t.dlc[1] = 0.2;
    t.conductivity[1] = 1e7;
    ConductorRecord c{};
    std::strcpy(c.layer, "M1");
    c.originX = 1e-6;
    c.width = 2e-6;
    ASSERT_EQ(applyDlrDlc(&c, &t, 1.0), 0);
    EXPECT_NEAR(c.originX, 0.9e-6, 1e-18);             // x - DLC/2
    EXPECT_NEAR(c.width, 2.2e-6, 1e-18);               // w + DLC
    // The widening does not enter the conductivity, which uses the original width of 2 um: 2.1 / 2
    // x 1e7 = 1.05e7.
    EXPECT_NEAR(c.conductivity, 2.1 / 2 * 1e7, 1e-6);  // (w + DLR) / w x sigma
    // The top layer and unknown layers have no metal entry.
    for (const char* layer : {"C4", "M5", ""}) {
        SCOPED_TRACE(layer);
        std::strcpy(c.layer, layer);
        EXPECT_EQ(applyDlrDlc(&c, &t, 1.0), -1080);
    }
    dlrDlcTableFree(&t);
}

TEST_F(LayerNamesTest, ScatteringModel) {
    ASSERT_EQ(sessionCreateRelease(0), 0);
    // A reference into the live session: changing r.solver further down switches the model for the
    // next call.
    ModelSettings& r = *gSessionRoot->settings;
    r.TEMP = 25;
    std::strcpy(r.solver, "INDUCT:CUBE");
    setNames({"p", "m1", "c4"});
    LayerCoeffTable& t = layerCoeffTableCreate(1);
    t.rows[0] = LayerCoeffRow{};
    LayerCoeffRow& k = t.rows[0];
    k.tc = 0.5;
    k.tb = 0.1;
    k.mfp = 0.04;
    k.a0 = 1;
    k.a1 = 1;
    k.p = 0.5;
    k.rt = 1;
    k.rhob = 0.02;
    // Returns the error code in place of the conductivity when the call fails. The codes are
    // negative, so they cannot be mistaken for a result.
    auto conductivityOf = [](double widthMicrons, const char* layer = "M1") {
        ConductorRecord c{};
        std::strcpy(c.layer, layer);
        c.width = widthMicrons * 1e-6;
        const int rc = scatteringEffectiveConductivity(&c, 1.0);
        return rc != 0 ? static_cast<double>(rc) : c.conductivity;
    };
    // t = w / mfp = 25; rho = (0.5 / 25 + 1) x 0.02 / 0.4 = 0.051; sigma = 1e6 / (0.051 x 0.5).
    EXPECT_NEAR(conductivityOf(1), 1e6 / 0.0255, 1e-3);
    // Twice as wide: a smaller scattering term, a higher conductivity.
    EXPECT_NEAR(conductivityOf(2), 1e6 / (0.0505 * 0.5), 1e-3);
    EXPECT_GT(conductivityOf(2), conductivityOf(1));
    EXPECT_EQ(conductivityOf(1, "M7"), -1080);
    // No conductivity can come from a zero mean free path or from tc equal to tb.
    k.mfp = 0;
    // A zero mfp would be the divisor in t = w / mfp, and tc equal to tb makes the divisor tc - tb
    // zero. The good value is put back after each case so that only one is bad at a time.
    EXPECT_EQ(conductivityOf(1), -1065);
    k.mfp = 0.04;
    k.tb = k.tc;
    EXPECT_EQ(conductivityOf(1), -1065);
    k.tb = 0.1;
    // FDEV widens the conductor by dlc and scales by (w + dlc) / (w + dlr).
    std::strcpy(r.solver, "FDEV");
    k.dlc = 0.2;
    // The FDEV path changes position and width too, so the record is built here, where the lambda
    // would hide it.
    ConductorRecord c{};
    std::strcpy(c.layer, "M1");
    c.originX = 1e-6;
    c.width = 1e-6;
    ASSERT_EQ(scatteringEffectiveConductivity(&c, 1.0), 0);
    EXPECT_NEAR(c.originX, 0.9e-6, 1e-18);
    EXPECT_NEAR(c.width, 1.2e-6, 1e-18);
    // t = (1 + 0.2) / 0.04 = 30; rho = (0.5 / 30 + 1) x 0.05.
    const double rho = (0.5 / 30 + 1) * 0.05;
    // With dlr left at 0 the scale is 1.2 / 1.0, which gives 1e6 / (1.2 x 0.050833 x 0.5), about
    // 3.28e7.
    EXPECT_NEAR(c.conductivity, 1e6 / (1.2 / 1.0 * rho * 0.5), 1e-3);
}

}  // namespace
