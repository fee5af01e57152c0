/*
 * Drives the .imp reader with small files assembled from string fragments and checks the return
 * code, the parsed records and the console messages. Most tests are tables: a row gives a name,
 * the text, the expected code and an optional check, and a loop parses each row into its own
 * ParsedImp. The fragments describe one well-formed file in millimetres, and a case swaps or
 * breaks a single section of it, so a failure points at that section. The last test multiplies bad
 * numbers by the places where a number is read.
 */
#include "ImpFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

// Sits outside the unnamed namespace because the fixture header declares it for other tests. A
// file that cannot be opened gives an empty string, not an error.
std::string readTextFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

const std::string kHead = "ORLA3D\nLINEARUNITS MM\nNAME T\n";
// Lengths are in the header's unit, so the layer's 0.2 means 0.2 mm and is stored as 2e-4 m.
// Conductivities are not scaled.
const std::string kStack = "STACK\nTOPPLANE 0 0\nCORE DIEL 0.2 4.2 0.02\nGROUNDPLANE 0.035 5.8e7\n";
const std::string kConductor = "CONDUCTORS\nSIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235\n";
const std::string kTail =
    "ANALYSIS\nFREQUENCY\n1e6 1e10 41 FREQSCALE=log\nSOLVER induct:sfem\nLENGTH 1\n"
    "SOLUTIONSETTING\nSOLVER INDUCT:SFEM\n";

// Keeps the section order head, stack, conductors, analysis tail, closing text. The stack comes
// last in the parameter list only because fewer cases replace it, so a case that does must spell
// out "END\n" as well.
std::string file(const std::string& conductors, const std::string& settings = "END\n",
                 const std::string& stack = kStack) {
    return kHead + stack + conductors + kTail + settings;
}

// An empty check means that the return code alone is tested. A check may dereference parsed
// records, so it relies on the loop having matched the code first.
struct ReaderCase {
    const char* name;
    std::string text;
    int rc;
    std::function<void(const ParsedImp&)> check;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const double kMm = 1e-3;

// Several failures share the code -2322, so a broken file must differ from a good one in one
// respect only; otherwise a row could pass for the wrong reason.
std::vector<ReaderCase> readerCases() {
    return {
        {"LowerCaseHeaderFails", "orla3d\n" + file(kConductor).substr(7), -2322, nullptr},
        {"MicronIsNoUnit", "ORLA3D\nLINEARUNITS MICRON\n", -2322, nullptr},
        {"InchUnit", "ORLA3D\nLINEARUNITS INCH\nNAME T\n" + kStack + kConductor + kTail + "END\n", 0,
         [](const ParsedImp& p) { EXPECT_DOUBLE_EQ(p.unit, 0.0254); }},
        {"MilsUnit", "ORLA3D\nLINEARUNITS MILS\nNAME T\n" + kStack + kConductor + kTail + "END\n", 0,
         [](const ParsedImp& p) { EXPECT_DOUBLE_EQ(p.unit, 2.54e-5); }},
        {"StackBeforeUnits", "ORLA3D\nNAME T\n" + kStack, -2322, nullptr},
        {"ProcessFileKeepsItsRelativePath",
         file(kConductor, "END\n", "STACK ./proc.txt\nTOPPLANE 0 0\nANY ILD LINE\nGROUNDPLANE 0.035 5.8e7\n"), 0,
         [](const ParsedImp& p) {
             // With a process file named on the STACK line the layer lines are passed over: "ANY
             // ILD LINE" has no numbers, yet the file reads and no layer is counted.
             EXPECT_STREQ(p.settings.processFile, "./proc.txt");
             EXPECT_EQ(p.stack->layerCount, 0);
         }},
        {"ProcessFileInParentFolder",
         file(kConductor, "END\n", "STACK  ../tech/a.stack \nTOPPLANE 0 0\nGROUNDPLANE 0.035 5.8e7\n"), 0,
         [](const ParsedImp& p) { EXPECT_STREQ(p.settings.processFile, "../tech/a.stack"); }},
        {"StackLineWithoutNameHasNoProcessFile",
         file(kConductor, "END\n", "STACK 0\nTOPPLANE 0 0\nCORE DIEL 0.2 4.2 0.02\nGROUNDPLANE 0.035 5.8e7\n"), 0,
         [](const ParsedImp& p) {
             // A lone number after STACK is not taken as a file name, so the layer below it is
             // still read.
             EXPECT_STREQ(p.settings.processFile, "");
             EXPECT_EQ(p.stack->layerCount, 1);
         }},
        {"SubstrateRightAfterStackLineIsASubstrate",
         file(kConductor, "END\n", "STACK\nSUBSTRATE 0.5 10\nGROUNDPLANE 0.035 5.8e7\n"), 0,
         [](const ParsedImp& p) {
             ASSERT_NE(p.stack->substrate, nullptr);
             // 0.5 mm becomes 5e-4 m, while the conductivity 10 is kept as written.
             EXPECT_DOUBLE_EQ(p.stack->substrate->thickness, 0.5 * kMm);
             EXPECT_DOUBLE_EQ(p.stack->substrate->conductivity, 10);
         }},
        {"LayerWithoutTRightAfterStackLineIsKept",
         file(kConductor, "END\n", "STACK\nNOWAY DIEL 0.1 3 0\nCORE DIEL 0.2 4.2 0.02\nGROUNDPLANE 1 5.8e7\n"), 0,
         [](const ParsedImp& p) {
             // The file lists 0.1 and then 0.2, and storage runs from the bottom up, so index 0
             // holds 0.2 mm. The count must be asserted first because the lines below index the
             // array.
             ASSERT_EQ(p.stack->layerCount, 2);
             EXPECT_DOUBLE_EQ(p.stack->layers[0].thickness, 0.2 * kMm);
             EXPECT_DOUBLE_EQ(p.stack->layers[1].thickness, 0.1 * kMm);
         }},
        {"CommentsRightAfterStackLineArePassedOverWhole",
         file(kConductor, "END\n", "STACK\n* thickness in mm\n# top first\nCORE DIEL 0.2 4.2 0.02\nGROUNDPLANE 1 5.8e7\n"), 0,
         [](const ParsedImp& p) {
             ASSERT_EQ(p.stack->layerCount, 1);
             EXPECT_DOUBLE_EQ(p.stack->layers[0].thickness, 0.2 * kMm);
         }},
        {"LayersAreStoredBottomUp",
         file(kConductor, "END\n",
              "STACK\nTOPPLANE 0.01 1e7 2\nA B 0.1 3.0 0.01\nC D 0.2 4.0 0.02 5\nGROUNDPLANE 1 5e7 SR=3\n"), 0,
         [](const ParsedImp& p) {
             // The line "C D" is last in the file and so lands at index 0, with its optional extra
             // number 5 as conductivity. SR is read in both spellings: the bare third number 2 on
             // the top plane and SR=3 on the ground plane.
             ASSERT_EQ(p.stack->layerCount, 2);
             EXPECT_DOUBLE_EQ(p.stack->layers[0].epsilon, 4.0);
             EXPECT_DOUBLE_EQ(p.stack->layers[0].conductivity, 5.0);
             EXPECT_DOUBLE_EQ(p.stack->layers[1].thickness, 0.1 * kMm);
             ASSERT_NE(p.stack->topPlane, nullptr);
             EXPECT_EQ(p.stack->topPlane->SR, 2);
             EXPECT_EQ(p.stack->backPlane->SR, 3);
             EXPECT_DOUBLE_EQ(p.stack->backPlane->thickness, 1 * kMm);
         }},
        {"HundredLayersAreRefused",
         file(kConductor, "END\n", [] {
             std::string s = "STACK\nTOPPLANE 0 0\n";
             // The layer lines are all valid, so the refusal comes from their number and not from
             // their content.
             for (int i = 0; i < 100; ++i) s += "L D 0.1 3 0\n";
             return s + "GROUNDPLANE 1 5e7\n";
         }()), -2322, nullptr},
        {"EndOfFileInsideStack", kHead + "STACK\nTOPPLANE 0 0\nCORE DIEL 0.2 4.2 0.02\n", -2324, nullptr},
        {"BlankLineInsideStackIsAFormatError",
         file(kConductor, "END\n", "STACK\nTOPPLANE 0 0\n\nGROUNDPLANE 1 5e7\n"), -2322, nullptr},
        {"PortTableEndedByAnalysisLeavesAnalysisMissing",
         kHead + kStack + "CONDUCTORS\nSIGNAL X1=0 Z1=0 X2=1 Z2=1 GROUP=A\nPORTTABLE\nP1 GROUP=A NEAR=OPEN FAR=SHORT\n" +
             kTail + "END\n",
         0,
         [](const ParsedImp& p) {
             // The line that ends the port table is used up by it, so the ANALYSIS keyword is
             // never seen as a section start. This gives a warning on standard output, and the
             // return code stays 0.
             EXPECT_TRUE(has(p.out, "ORLA Input warning: Missing ANALYSIS\n")) << p.out;
             // One table row gives a count of 2, and the row's values sit at index 1. OPEN is
             // stored as 1e20 and SHORT as 0.
             ASSERT_EQ(p.settings.portCount, 2);
             EXPECT_EQ(p.settings.portConductor[1], 1);
             EXPECT_EQ(p.settings.portNearEnd[1], 1e20);
             EXPECT_EQ(p.settings.portFarEnd[1], 0.0);
         }},
        {"PortOfUnknownGroup",
         kHead + kStack + "CONDUCTORS\nSIGNAL X1=0 Z1=0 X2=1 Z2=1 GROUP=A\nPORTTABLE\nP1 GROUP=B NEAR=OPEN FAR=1\n\n" + kTail, -2326,
         nullptr},
        {"ShortPortLine",
         kHead + kStack + "CONDUCTORS\nSIGNAL X1=0 Z1=0 X2=1 Z2=1 GROUP=A\nPORTTABLE\nP1 GROUP=A NEAR=OPEN\n" + kTail, -2322,
         nullptr},
        {"EnclosureEndsWithUnsupportedSolver",
         file(kConductor, "END\n", "STACK\nTOPPLANE 0 0\nENCLOSURE 5e7 4 0 0 1 0\n1 1 0 1\nGROUNDPLANE 1 5e7\n"),
         kOrlaExitStatusOne, [](const ParsedImp& p) { EXPECT_TRUE(has(p.err, "Unsupported solver choice")); }},
        {"FrequencyLengthIsScaled", file(kConductor), 0,
         [](const ParsedImp& p) {
             // The stack is read before LENGTH here, so 1 mm survives as 1e-3. In the next case
             // the stack follows LENGTH 0.5 and the result is 1.0, neither 0.5 nor its scaled
             // value.
             EXPECT_DOUBLE_EQ(p.stack->lineLength, 1 * kMm);
             EXPECT_EQ(p.settings.numFreq, 41);
             EXPECT_DOUBLE_EQ(p.settings.freqEnd, 1e10);
             // A scale given in the file is stored in upper case; the case without FREQSCALE
             // further down ends with the lower-case "log" instead. Code comparing this field
             // meets both.
             EXPECT_STREQ(p.settings.freqScale, "LOG");
             EXPECT_STREQ(p.settings.solver, "INDUCT:SFEM");
         }},
        {"StackAfterFrequencyResetsLength",
         kHead + kConductor + "ANALYSIS\nFREQUENCY\n1 2 3\nSOLVER induct:sfem\nLENGTH 0.5\n" + kStack +
             "SOLUTIONSETTING\nSOLVER INDUCT:SFEM\nEND\n",
         0, [](const ParsedImp& p) { EXPECT_DOUBLE_EQ(p.stack->lineLength, 1.0); }},
        {"LengthAfterEqualsSign", kHead + kStack + kConductor + "ANALYSIS\nFREQUENCY 1 2 3\nSOLVER induct:sfem\nLENGTH=0.5\nSOLVER INDUCT:SFEM\nEND\n", 0,
         [](const ParsedImp& p) {
             EXPECT_DOUBLE_EQ(p.stack->lineLength, 0.5 * kMm);
             EXPECT_STREQ(p.settings.freqScale, "log");
         }},
        {"OutputFillsAnEmptyFormat", kHead + kStack + kConductor + "ANALYSIS\nFREQUENCY 1 2 3\nSOLVER induct:sfem\nOUTPUT Rlc\nSOLVER INDUCT:SFEM\nEND\n", 0,
         [](const ParsedImp& p) { EXPECT_STREQ(p.format, "Rlc"); }},
    };
}

TEST(ImpReaderTest, SectionEdgeCases) {
    for (const ReaderCase& c : readerCases()) {
        SCOPED_TRACE(c.name);
        ParsedImp p(c.text);
        // The captured output is added to the message because the code alone seldom tells which
        // line was refused.
        EXPECT_EQ(p.rc, c.rc) << p.err << p.out;
        if (c.check && p.rc == c.rc) c.check(p);
    }
}

// The models follow the conductors because a missing SIGMA is filled from them: conductivities 2
// and 4 give the mean 3. "SIGMA = 5.8e7" has three words and is read, while a fourth word such as
// a unit ends the run with an error status.
std::vector<ReaderCase> gcCases() {
    return {
        {"GcThreeWords", kHead + kStack + kConductor + "GCMODEL\nSIGMA = 5.8e7\nSPHRAD 2\nVER 3\n" + kTail + "END\n", 0,
         [](const ParsedImp& p) {
             ASSERT_EQ(p.gc.count, 1);
             EXPECT_DOUBLE_EQ(p.gc.items[0].SIGMA, 5.8e7);
             // SPHRAD 2 becomes 2e-6 although the file's unit is millimetres, so this section does
             // not use the file's unit. M2 is not in the text; its 16 is filled in by the reader.
             EXPECT_DOUBLE_EQ(p.gc.items[0].SPHRAD, 2e-6);
             EXPECT_EQ(p.gc.items[0].VER, 3);
             EXPECT_DOUBLE_EQ(p.gc.items[0].M2, 16.0);
         }},
        {"GcFourWordsEndTheRun", kHead + kStack + kConductor + "GCMODEL\nSIGMA = 5.8e7 S/M\n" + kTail, kOrlaExitStatusMinusOne,
         [](const ParsedImp& p) { EXPECT_TRUE(has(p.err, "orlaRun file format error")); }},
        {"GcMissingSigmaTakesMeanConductivity",
         kHead + kStack + "CONDUCTORS\nSIGNAL X1=0 SIGMA=2\nSIGNAL X1=1 SIGMA=4\nGCMODEL\nPW 1\n" + kTail + "END\n", 0,
         [](const ParsedImp& p) { EXPECT_DOUBLE_EQ(p.gc.items[0].SIGMA, 3.0); }},
        {"TenthGcModelIsRefused",
         kHead + kStack + kConductor + [] {
             std::string s;
             // Each block is complete by itself, so it is the number of models that is refused.
             for (int i = 0; i < 10; ++i) s += "GCMODEL\nPW 1\n";
             return s;
         }() + kTail,
         -2322, nullptr},
    };
}

TEST(ImpReaderTest, GcModelEdgeCases) {
    for (const ReaderCase& c : gcCases()) {
        SCOPED_TRACE(c.name);
        ParsedImp p(c.text);
        EXPECT_EQ(p.rc, c.rc) << p.err;
        if (c.check && p.rc == c.rc) c.check(p);
    }
}

TEST(ImpReaderTest, SectionWordsMatchByTheLengthRule) {
    // A keyword may lack its final S or carry an extra one and still match. A word that is no
    // section, or an empty one, gives -1 rather than a nearest match.
    EXPECT_EQ(impSectionIndex("CONDUCTOR"), kSecConductors);
    EXPECT_EQ(impSectionIndex("DIELECTRIC"), kSecDielectrics);
    EXPECT_EQ(impSectionIndex("SOLUTIONSETTINGS"), kSecSolutionSetting);
    EXPECT_EQ(impSectionIndex("CUBEMAXREGRID"), -1);
    EXPECT_EQ(impSectionIndex(""), -1);
}

}  // namespace

// "inf", "nan" and out-of-range numbers are read by strtod as values; as a size, a length or a
// frequency they would reach the solver. The file is refused as malformed instead.
TEST(ImpReaderTest, NonFiniteNumbersAreAFormatError) {
    // "1e999" overflows a double, so strtod returns infinity for it just as it does for the
    // spelled-out words.
    const std::string badNumbers[] = {"inf", "nan", "1e999", "-INF"};
    for (const std::string& bad : badNumbers) {
        // Every text has exactly one bad number and is otherwise well formed. Four numbers in four
        // places give sixteen files.
        const std::pair<const char*, std::string> places[] = {
            {"layer thickness",
             file(kConductor, "END\n",
                  "STACK\nTOPPLANE 0 0\nCORE DIEL " + bad + " 4.2 0.02\nGROUNDPLANE 0.035 5.8e7\n")},
            {"conductor corner", file("CONDUCTORS\nSIGNAL X1=0 Z1=0.2 X2=" + bad + " Z2=0.235\n")},
            {"sweep end",
             kHead + kStack + kConductor + "ANALYSIS\nFREQUENCY\n1e6 " + bad +
                 " 41\nSOLVER induct:sfem\nLENGTH 1\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\nEND\n"},
            {"line length",
             kHead + kStack + kConductor + "ANALYSIS\nFREQUENCY\n1e6 1e10 41\nSOLVER induct:sfem\nLENGTH " +
                 bad + "\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\nEND\n"},
        };
        for (const auto& [where, text] : places) {
            SCOPED_TRACE(std::string(where) + " " + bad);
            ParsedImp p(text);
            // This is the status of an ended run, not the -2322 of a malformed section, so the
            // message is checked too. A merely huge value is accepted: 1e300 mm scales to 1e297 m,
            // which is still finite.
            EXPECT_EQ(p.rc, kOrlaExitStatusMinusOne) << p.err << p.out;
            EXPECT_TRUE(has(p.err, "orlaRun file format error")) << p.err;
        }
    }
    // The same files with finite numbers read.
    EXPECT_EQ(ParsedImp(file("CONDUCTORS\nSIGNAL X1=0 Z1=0.2 X2=1e300 Z2=0.235\n")).rc, 0);
}
