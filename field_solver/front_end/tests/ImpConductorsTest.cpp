/*
 * Feeds small input texts to the parser through ParsedImp and checks the return code, the parsed
 * conductors and settings, and the error text. Two builders wrap the few lines under test in an
 * otherwise complete input, so a table row shows little beyond what it tests. One test walks that
 * table and runs a row's check only once its return code has matched. The remaining tests call the
 * key lookups directly and parse example inputs read from disk.
 */
#include "ImpFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// LINEARUNITS MM sets the scale for the table rows: a coordinate of 1 in the text is expected back
// as 0.001 m. The text stops just before the conductor section, which the builders or a row
// append.
const std::string kHead =
    "ORLA3D\nLINEARUNITS MM\nNAME T\nSTACK\nTOPPLANE 0 0\nCORE DIEL 0.2 4.2 0.02\nGROUNDPLANE 1 "
    "5e7\n";

// Both `lines` and `settings` must end in a newline, since the next keyword is appended directly
// after `lines`. A caller that passes its own settings must also supply the closing END, which is
// present only in the default.
std::string withConductors(const std::string& lines, const std::string& settings = "END\n",
                           const std::string& solver = "INDUCT:SFEM") {
    // The solver name is written twice, under ANALYSIS and under SOLUTIONSETTING, so one argument
    // keeps the two sections in agreement.
    return kHead + "CONDUCTORS\n" + lines + "ANALYSIS\nFREQUENCY\n1 2 3\nSOLVER " + solver +
           "\nLENGTH 1\n" + "SOLUTIONSETTING\nSOLVER " + solver + "\n" + settings;
}

// Supplies one plain 1 mm by 1 mm signal, so that a refusal in such a row comes from the settings
// or the solver and not from the conductors.
std::string withSettings(const std::string& settings, const std::string& solver = "INDUCT:SFEM") {
    return withConductors("SIGNAL X1=0 Z1=0 X2=1 Z2=1\n", settings, solver);
}

struct Case {
    const char* name;
    std::string text;
    int rc;
    // May be empty: rows that pass nullptr are judged by their return code alone.
    std::function<void(const ParsedImp&)> check;
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The lambdas capture nothing, so they stay valid after this function returns. Each call builds
// the whole table anew.
std::vector<Case> cases() {
    return {
        {"RectangleInMillimetres", withConductors("SIGNAL X1=0 Z1=0 X2=2 Z2=1\n"), 0,
         [](const ParsedImp& p) {
             ASSERT_EQ(p.count, 1);
             EXPECT_STREQ(p.conductors[0].shape, "RECTANGLE");
             // X2 - X1 = 2 mm, which gives 0.002.
             EXPECT_DOUBLE_EQ(p.conductors[0].width, 0.002);
             EXPECT_DOUBLE_EQ(p.conductors[0].height, 0.001);
             EXPECT_EQ(p.conductors[0].groupID, 1);
         }},
        {"KeyBeforeSignalActsOnPreviousConductor",
         withConductors("SIGNAL Z1=0 SIGMA=1\nX1=1 SIGNAL Z1=2\n"), 0,
         [](const ParsedImp& p) {
             // X1=1 stands on the second line but ahead of its SIGNAL, so it still moves conductor
             // 0 to 0.001. Conductor 1 starts fresh with originX 0 and takes only the Z1=2 that
             // follows its keyword.
             ASSERT_EQ(p.count, 2);
             EXPECT_DOUBLE_EQ(p.conductors[0].originX, 0.001);
             EXPECT_DOUBLE_EQ(p.conductors[1].originX, 0.0);
             EXPECT_DOUBLE_EQ(p.conductors[1].originZ, 0.002);
             EXPECT_EQ(p.conductors[1].index, 1);
         }},
        // A comment after a conductor's keys is no key of it.
        {"CommentEndsAConductorLine",
         withConductors("SIGNAL X1=0 Z1=0 X2=2 Z2=1 SIGMA=1 * the trace, X2=9 SIGNAL\n"), 0,
         [](const ParsedImp& p) {
             // Were the comment read as keys, X2=9 would make the width 0.009 and the trailing
             // SIGNAL would add a second conductor.
             ASSERT_EQ(p.count, 1);
             EXPECT_DOUBLE_EQ(p.conductors[0].width, 0.002);
         }},
        {"GroupNamesShareNumbers",
         withConductors("SIGNAL GROUP=A X1=0\nSIGNAL GROUP=B X1=1\nSIGNAL GROUP=A X1=2\n"), 0,
         [](const ParsedImp& p) {
             ASSERT_EQ(p.count, 3);
             EXPECT_EQ(p.conductors[0].groupID, 1);
             EXPECT_EQ(p.conductors[1].groupID, 2);
             EXPECT_EQ(p.conductors[2].groupID, 1);
         }},
        {"UngroupedSignalsNeverReuseANamedGroup",
         withConductors("SIGNAL GROUP=A X1=0\nSIGNAL X1=1 Z1=0\nRETURN X1=2 Z1=0\n"), 0,
         [](const ParsedImp& p) {
             // The named group A takes number 1, so the unnamed signal gets the next one, 2. A
             // return conductor gets 0.
             EXPECT_EQ(p.conductors[0].groupID, 1);
             EXPECT_EQ(p.conductors[1].groupID, 2);
             EXPECT_EQ(p.conductors[2].groupID, 0);
         }},
        {"ReturnCannotBeGrouped", withConductors("RETURN GROUP=A X1=0\n"), -2332, nullptr},
        {"FloatFirstFails", withConductors("FLOAT X1=0 Z1=0\n"), -2334, nullptr},
        {"SignalAfterFloatFails",
         withConductors("SIGNAL X1=0 Z1=0\nSIGNAL X1=1 Z1=0\nFLOAT X1=2 Z1=0\nSIGNAL X1=3 Z1=0\n"),
         -2334, nullptr},
        {"OneConductorBeforeFloatsIsUnsupported",
         withConductors("SIGNAL X1=0 Z1=0\nFLOAT X1=2 Z1=0\n"), kOrlaExitStatusOne,
         [](const ParsedImp& p) { EXPECT_TRUE(has(p.err, "Unsupported solver choice")); }},
        {"TwoConductorsBeforeFloatsAreAccepted",
         withConductors("SIGNAL X1=0 Z1=0\nRETURN X1=1 Z1=0\nFLOAT X1=2 Z1=0 GROUP=X\n"), 0,
         [](const ParsedImp& p) {
             // Zero-based index of the first FLOAT conductor: the signal is 0 and the return is 1.
             EXPECT_EQ(p.settings.firstFloat, 2);
             EXPECT_EQ(p.conductors[2].groupID, 1);  // own group "*_FLT_#0*"
         }},
        {"PolygonAcrossTwoLines", withConductors("SIGNAL X1=0 Z1=0\nPOLYGON 4 0 0 1 0\n1 1 0 1\n"),
         0,
         [](const ParsedImp& p) {
             // POLYGON reshapes the conductor before it instead of adding one, so the count stays
             // 1. Four points need eight numbers, four from each line: (0,0), (1,0), (1,1), (0,1).
             // Hence polyX[2] and polyZ[3] are both 1 mm.
             ASSERT_EQ(p.count, 1);
             ASSERT_EQ(p.conductors[0].pointCount, 4);
             EXPECT_STREQ(p.conductors[0].shape, "POLYGON");
             EXPECT_DOUBLE_EQ(p.conductors[0].polyX[2], 0.001);
             EXPECT_DOUBLE_EQ(p.conductors[0].polyZ[3], 0.001);
         }},
        {"PolygonWithOddWordCount", withConductors("SIGNAL X1=0 Z1=0\nPOLYGON 4 0 0 1\n"), -2330,
         nullptr},
        {"PolygonWithTooManyPoints", withConductors("SIGNAL X1=0 Z1=0\nPOLYGON 1 0 0 1 0\n"), -2330,
         nullptr},
        {"PolygonContinuationOverruns",
         withConductors("SIGNAL X1=0 Z1=0\nPOLYGON 3 0 0 1 0\n1 1 2 2\n"), -2330, nullptr},
        {"PolygonBeforeAnyConductor", withConductors("POLYGON 2 0 0 1 0\n"), -2330, nullptr},
        {"PolygonNotFirstOnLine", withConductors("SIGNAL POLYGON 2 0 0 1 0\n"), -2330, nullptr},
        {"PolygonContinuationEmpty",
         withConductors("SIGNAL X1=0 Z1=0\nPOLYGON 4 0 0 1 0\n* comment\n"), -2330, nullptr},
        {"TrapezoidFromX3AndX4", withConductors("SIGNAL X1=0 Z1=0 X2=4 X3=3 X4=1 Z3=1\n"), 0,
         [](const ParsedImp& p) {
             EXPECT_STREQ(p.conductors[0].shape, "TRAPEZOIDAL");
             // The top edge runs from X4=1 to X3=3, so its width is 2 mm and its offset from X1=0
             // is 1 mm.
             EXPECT_DOUBLE_EQ(p.conductors[0].topWidth, 0.002);
             EXPECT_DOUBLE_EQ(p.conductors[0].topOffset, 0.001);
             EXPECT_DOUBLE_EQ(p.conductors[0].height, 0.001);
         }},
        {"SkewIsLowerCased", withSettings("SKEW FF\nEND\n"), 0,
         [](const ParsedImp& p) { EXPECT_STREQ(p.settings.SKEW, "ff"); }},
        // A misspelt key is refused with its line (it set the mesh size to the number after it).
        {"MisspeltKeyIsRefused", withSettings("CUBEMAXREGRD 5\nEND\n"), -2322,
         [](const ParsedImp& p) {
             EXPECT_NE(p.err.find(": CUBEMAXREGRD is no solution setting"), std::string::npos)
                 << p.err;
             EXPECT_EQ(p.settings.CUBEMAXREGRID, 0);
         }},
        // A bare whole number on a line of its own is still the mesh size.
        {"BareNumberSetsMeshSize", withSettings("5\nEND\n"), 0,
         [](const ParsedImp& p) { EXPECT_DOUBLE_EQ(p.meshSize, 5.0); }},
        {"GcFreqDivOneIsRefused",
         kHead + "CONDUCTORS\nSIGNAL X1=0 Z1=0\nGCMODEL\nVER 3\nANALYSIS\nFREQUENCY\n1 2 3\nSOLVER "
                 "INDUCT:SFEM\nLENGTH 1\n"
                 "SOLUTIONSETTING\nSOLVER INDUCT:SFEM\nGCTLMODELA 1\nGCFREQDIV 1\nEND\n",
         kOrlaExitStatusOne,
         [](const ParsedImp& p) {
             // Compares the whole error text, so an additional warning in it would fail this row
             // too.
             EXPECT_EQ(p.err, "ORLA error: GCFREQDIV needs to be > 1 or 0.\n");
         }},
        {"GcFreqDivNeedsGcTlModel", withSettings("GCFREQDIV 2\nEND\n"), kOrlaExitStatusOne,
         [](const ParsedImp& p) {
             // The value 2 would pass the range rule of the row above; it is the absent GCTLMODELA
             // that causes the refusal.
             EXPECT_EQ(p.err, "ORLA error: GCFREQDIV requires GCTLMODELA\n");
         }},
        {"PolyindIsRefused", withSettings("END\n", "POLYIND:SFEM"), kOrlaExitStatusOne,
         [](const ParsedImp& p) { EXPECT_TRUE(has(p.err, "Unsupported solver choice")); }},
        {"ExactFdevIsRefused", withSettings("END\n", "FDEV"), kOrlaExitStatusOne, nullptr},
        // Nothing after END is read; the first word there is named.
        {"EndAsFirstKeyResetsMeshSize",
         kHead + "CONDUCTORS\nSIGNAL X1=0 Z1=0\nMESHSIZE 7\nANALYSIS\nFREQUENCY\n1 2 3\nSOLVER "
                 "INDUCT:SFEM\nLENGTH 1\n"
                 "SOLUTIONSETTING\nSOLVER INDUCT:SFEM\nEND\nTEMP 80\n",
         0,
         [](const ParsedImp& p) {
             // MESHSIZE 7 was given earlier in the text, yet END as the first key leaves 1.0.
             EXPECT_DOUBLE_EQ(p.meshSize, 1.0);
             EXPECT_DOUBLE_EQ(p.settings.TEMP, 0.0);
             // The return code is 0 here, so a non-empty err does not by itself mean that parsing
             // failed.
             EXPECT_TRUE(has(p.err, "TEMP 80 stands after END, where nothing is read")) << p.err;
         }},
        {"ModeTwentyFiveIsKept", withSettings("MODE 25\nEND\n"), 0,
         [](const ParsedImp& p) { EXPECT_EQ(p.settings.mode, 25); }},
        {"SixteenBitKeysWrap", withSettings("FDFILEOUTPUT 65535\nEND\n"), 0,
         [](const ParsedImp& p) { EXPECT_EQ(p.settings.FDFILEOUTPUT, -1); }},
        {"InductPorKeepsTheRestOfItsLine", withSettings("INDUCTPOR {C4} wide\nEND\n"), 0,
         [](const ParsedImp& p) { EXPECT_STREQ(p.settings.INDUCTPOR, " {C4} wide\n"); }},
        {"InductPorWithModeOneIsRefused", withSettings("INDUCTPOR {C4}\nMODE 1\nEND\n"),
         kOrlaExitStatusOne,
         [](const ParsedImp& p) { EXPECT_TRUE(has(p.err, "Use MODE 0 with INDUCTPOR")); }},
        {"LengthKeysAreScaled",
         withSettings("FDFILETLLENGTH 2\nSOLVMODE partial\nRAPHAELMAXREGRID 4\nEND\n"), 0,
         [](const ParsedImp& p) {
             // A length is scaled to metres, 2 mm to 0.002, while RAPHAELMAXREGRID below is a
             // plain number and stays 4. The word "partial" is kept as its upper-case first
             // letter.
             EXPECT_DOUBLE_EQ(p.settings.FDFILETLLENGTH, 0.002);
             EXPECT_EQ(p.settings.solvMode, 'P');
             EXPECT_DOUBLE_EQ(p.settings.RAPHAELMAXREGRID, 4.0);
             // Neither this key nor SHRINKFACTOR is in the text, so these two lines pin the
             // defaults.
             EXPECT_EQ(p.settings.INCLSCATT, 1);
             EXPECT_DOUBLE_EQ(p.settings.SHRINKFACTOR, 1.0);
         }},
        {"QmlcfWithoutModeIsIgnored", withSettings("QMLCFEXCLFREQ 1e9\nEND\n"), 0,
         [](const ParsedImp& p) {
             // The given 1e9 is dropped and a warning issued, but the input is still accepted.
             EXPECT_EQ(p.settings.QMLCFEXCLFREQ, 0.0);
             EXPECT_TRUE(has(p.err, "Ignoring QMLCFEXCLFREQ"));
         }},
        {"TooManyGroupNames", withConductors([] {
             std::string s;
             // The names G0 to G2560 must all differ, because a repeated name shares its number
             // and would not use up another one.
             for (int i = 0; i < 2561; ++i) s += "SIGNAL X1=0 GROUP=G" + std::to_string(i) + "\n";
             return s;
         }()),
         -2322, nullptr},
    };
}

TEST(ImpConductorsTest, ConductorAndSettingEdgeCases) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ParsedImp p(c.text);
        // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
        EXPECT_EQ(p.rc, c.rc) << p.err << p.out;
        // With an unexpected return code the parsed fields may not hold what the check reads. An
        // ASSERT inside a check leaves only that lambda, so the loop goes on.
        if (c.check && p.rc == c.rc) c.check(p);
    }
}

TEST(ImpConductorsTest, KeyLookups) {
    // The lookup takes the whole word and ignores what follows the equals sign. The exact indices
    // are pinned, so reordering the keys shows up here.
    EXPECT_EQ(conductorFieldIndex("X1=0.5"), 0);
    EXPECT_EQ(conductorFieldIndex("SIGNAL"), 18);
    EXPECT_EQ(conductorFieldIndex("SR=2"), 14);
    EXPECT_EQ(conductorFieldIndex("WIDTH"), -1);
    EXPECT_EQ(solutionSettingIndex("MODE"), 64);
    EXPECT_EQ(solutionSettingIndex("INCLSCATT"), 0);
    // MODE is a prefix of this word, yet only a full match counts.
    EXPECT_EQ(solutionSettingIndex("MODEX"), -1);
}

TEST(ImpExamplesTest, ShippedCrossSectionsParse) {
    {
        // The directory macro must expand to a string literal, as it is joined to the file name at
        // compile time.
        ParsedImp p(readTextFile(ORLA_EXAMPLES_DIR "/microstrip.imp"));
        ASSERT_EQ(p.rc, 0) << p.err;
        EXPECT_EQ(p.out, "");
        EXPECT_STREQ(p.settings.model, "MSTRIP");
        EXPECT_STREQ(p.settings.solver, "INDUCT:CUBE");
        EXPECT_STREQ(p.format, "lcf");
        EXPECT_EQ(p.stack->topPlane, nullptr);
        ASSERT_EQ(p.stack->layerCount, 1);
        EXPECT_DOUBLE_EQ(p.stack->layers[0].thickness, 0.2e-3);
        EXPECT_DOUBLE_EQ(p.stack->backPlane->conductivity, 5.8e7);
        ASSERT_EQ(p.count, 1);
        EXPECT_DOUBLE_EQ(p.conductors[0].width, 0.35e-3);
        // Uses an absolute tolerance, since a difference of two coordinates can carry more
        // rounding error than EXPECT_DOUBLE_EQ allows.
        EXPECT_NEAR(p.conductors[0].height, 0.035e-3, 1e-15);
        EXPECT_EQ(p.settings.CUBEMAXREGRID, 0);  // not given: the defaults serve
        EXPECT_DOUBLE_EQ(p.stack->lineLength, 10e-3);
    }
    {
        ParsedImp p(readTextFile(ORLA_EXAMPLES_DIR "/stripline.imp"));
        ASSERT_EQ(p.rc, 0) << p.err;
        ASSERT_NE(p.stack->topPlane, nullptr);
        EXPECT_DOUBLE_EQ(p.stack->topPlane->thickness, 0.035e-3);
        EXPECT_EQ(p.stack->layerCount, 2);
        EXPECT_EQ(p.settings.INDUCTMAXREGRID, 5);
        // originZ is the lower edge, so adding half the height gives the centre of the conductor,
        // 0.2 mm.
        EXPECT_NEAR(p.conductors[0].originZ + p.conductors[0].height / 2, 0.2e-3, 1e-15);
    }
    {
        ParsedImp p(readTextFile(ORLA_EXAMPLES_DIR "/coupled_microstrip.imp"));
        ASSERT_EQ(p.rc, 0) << p.err;
        EXPECT_EQ(p.out, "");
        // Metres per input unit, here one mil. The expectations below multiply by it: 20 units
        // make 5.08e-4 m and 1000 make 0.0254 m.
        EXPECT_DOUBLE_EQ(p.unit, 2.54e-5);
        ASSERT_EQ(p.count, 2);
        EXPECT_EQ(p.conductors[0].groupID, 1);
        EXPECT_EQ(p.conductors[1].groupID, 2);
        ASSERT_EQ(p.stack->blockCount, 1);
        EXPECT_EQ(p.stack->blocks[0].pointCount, 4);
        EXPECT_DOUBLE_EQ(p.stack->blocks[0].epsilon, 3.5);
        EXPECT_DOUBLE_EQ(p.stack->blocks[0].x[1], 20 * 2.54e-5);
        // Must stop the test on a mismatch, because the lines below read entries up to index 2.
        ASSERT_EQ(p.settings.portCount, 3);
        EXPECT_EQ(p.settings.portConductor[2], 2);
        EXPECT_EQ(p.settings.portFarEnd[1], 50.0);
        EXPECT_EQ(p.settings.portFarEnd[2], 0.0);
        EXPECT_DOUBLE_EQ(p.stack->lineLength, 1000 * 2.54e-5);
    }
}

}  // namespace
