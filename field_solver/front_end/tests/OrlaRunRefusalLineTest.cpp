// Every input orlaRun refuses is refused with a line that says where (the .imp line, or the
// conductor and its line), its code's text and status -1, and the input is left as it was.
// The run's own outputs never destroy its input, and its pending files never outlive it.

#include "ChildProcess.h"
#include "ErrorText.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace {

struct stat statOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info;
}

bool isFolderPath(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string microstrip() {
    std::string text = readFile(std::string(ORLA_EXAMPLES_DIR) + "/microstrip.imp");
    const size_t at = text.find("1e6 1e10 41");
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, 11, "1e9 1e9 1");
}

// The microstrip with `from` replaced by `to` (line 11 is its conductor, line 20 its END).
std::string changed(const std::string& from, const std::string& to, const char* solver = nullptr) {
    std::string text = microstrip();
    if (solver != nullptr) {
        const std::string line = "SOLVER INDUCT:CUBE\nEND";
        text = oneSolver(
            text.replace(text.find(line), line.size(), std::string("SOLVER ") + solver + "\nEND"));
    }
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// `text` with its first `from` replaced by `to`.
std::string also(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string setting(const std::string& line, const char* solver = nullptr) {
    return changed("\nEND", "\n" + line + "\nEND", solver);
}

std::string manyConductors(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "SIGNAL X1=" + std::to_string(2 * i) + " Z1=0.2 X2=" + std::to_string(2 * i) +
                 ".35 Z2=0.235 SIGMA=5.8e7\n";
    return changed("SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7\n", lines);
}

std::string gcModels(int count) {
    std::string models;
    for (int i = 0; i < count; ++i) models += "GCMODEL\nSIGMA = 5.8e7\nVER = 1\n";
    return changed("ANALYSIS\n", models + "ANALYSIS\n");
}

// A second strip beside the microstrip's, from x1 (mm), with CUBEGRIDRESOL given.
std::string gapOnGrid(const char* x1, const char* resolution) {
    const std::string strip = "SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7";
    std::string text = changed(strip, strip + "\nSIGNAL X1=" + x1 + " Z1=0.2 X2=0.7 Z2=0.235");
    return text.replace(text.rfind("\nEND"), 4,
                        std::string("\nCUBEGRIDRESOL ") + resolution + "\nEND");
}

struct Refusal {
    const char* name;
    std::string text;
    int code;
    const char* message;  // the line that says where
};

std::vector<Refusal> refusals() {
    const char* strip = "SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7";
    const char* nanometreGap = "SIGNAL X1=0.350001 Z1=0.2 X2=0.7 Z2=0.235 SIGMA=5.8e7";
    // A box or a level trapezoid written as a polygon is the line the keys write; a gabled
    // top is an outline only the polygon road takes.
    const char* polygon =
        "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 5 0 0.2 0.35 0.2 0.35 0.235 0.175 0.24 0 0.235";
    return {
        // Numbers that are no numbers, wherever they stand.
        {"NanCoordinate", changed("X1=0 ", "X1=nan "), -2322, "line 11: NAN is not a finite"},
        {"InfiniteSigma", changed("SIGMA=5.8e7\n", "SIGMA=inf\n"), -2322,
         "line 11: INF is not a finite"},
        {"PermittivityOutOfRange", changed("0.2 4.2 0.02", "0.2 1e400 0.02"), -2322,
         "line 8: 1E400 is not a finite"},
        {"InfiniteLength", changed("LENGTH 10", "LENGTH 1e400"), -2322,
         "line 17: 1E400 is not a finite"},
        {"InfiniteFrequency", changed("1e9 1e9 1", "1e9 inf 1"), -2322,
         "line 14: INF is not a finite"},
        {"InfiniteGridResolution", setting("CUBEGRIDRESOL inf"), -2322,
         "line 20: INF is not a finite"},
        {"NanPolygonPoint",
         changed(strip, "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 4 0 0.2 0.35 0.2\n0.35 nan 0 0.235"),
         -2322, "line 13: NAN is not a finite"},
        // Words the reader cannot take.
        {"UnknownUnit", changed("LINEARUNITS MM", "LINEARUNITS FURLONG"), -2322,
         "line 4: unknown length unit FURLONG"},
        {"NoUnits", changed("LINEARUNITS MM\n", ""), -2322,
         "line 5: STACK needs a LINEARUNITS line before it"},
        {"NoGroundPlane", changed("GROUNDPLANE 0.035 5.8e7\n", ""), -2322,
         "line 9: a layer line needs five or six words"},
        {"EmptyFile", "", -2322, "line 1: the file is empty"},
        {"BinaryFile",
         std::string("ORLA3D\nLINEARUNITS MM\n\x89PNG") + std::string(3, '\0') + "\rIHDR", -2322,
         "line 3: the file holds a NUL byte"},
        {"NameOfTwoWords", changed("NAME MSTRIP", "NAME MY STRIP"), -2322,
         "line 5: STRIP after NAME's value: the line holds nothing more"},
        {"LineWithoutEnd",
         changed("SIGMA=5.8e7\n", "SIGMA=5.8e7 " + std::string(70000, 'x') + "\n"), -2322,
         "line 11: the line is longer than 65536 characters"},
        {"MoreConductorsThanGroupNumbers", manyConductors(32768), -2322,
         "line 32778: more than 32767 conductors"},
        {"TenthGcModel", gcModels(10), -2322, "line 39: a tenth GCMODEL section"},
        // Conductors the INDUCT engine cannot carry current in.
        {"ZeroSigmaSfem", changed("SIGMA=5.8e7", "SIGMA=0", "INDUCT:SFEM"), -1060,
         "conductor 1 (line 11): SIGMA must be positive"},
        {"NoSigmaSfem", changed(" SIGMA=5.8e7", "", "INDUCT:SFEM"), -1060,
         "conductor 1 (line 11): SIGMA must be positive"},
        {"NoSigmaCube", changed(" SIGMA=5.8e7", ""), -1060,
         "conductor 1 (line 11): SIGMA must be positive"},
        // Beyond any metal the engines' numbers overflow (1e300 under MODE 1 never ended).
        {"HugeSigmaSfemMode1", changed("SIGMA=5.8e7", "SIGMA=1e300", "INDUCT:SFEM\nMODE 1"), -1060,
         "conductor 1 (line 11): SIGMA above 1e20 S/m"},
        {"HugeSigmaCube", changed("SIGMA=5.8e7", "SIGMA=1e21"), -1060,
         "conductor 1 (line 11): SIGMA above 1e20 S/m"},
        // Values whose resistance or skin depth is no double: the solve ended late in a zero
        // pivot or a singular admittance matrix, and a plane 825 km thick in a crash.
        {"SigmaWithoutFiniteResistance", changed("SIGMA=5.8e7", "SIGMA=1e-308"), -1060,
         "conductor 1 (line 11): SIGMA 1e-308 S/m makes the resistance per metre"},
        {"SigmaWithoutFiniteSkinDepth", changed("SIGMA=5.8e7", "SIGMA=1e-300", "INDUCT:SFEM"),
         -1060, "conductor 1 (line 11): SIGMA 1e-300 S/m makes the skin depth at 1e+09 Hz"},
        {"PlaneSigmaWithoutFiniteResistance",
         changed("GROUNDPLANE 0.035 5.8e7", "GROUNDPLANE 0.035 1e-308"), -1060,
         "line 9: GROUNDPLANE: SIGMA 1e-308 S/m makes the sheet resistance"},
        {"PlaneOf825Kilometres", changed("GROUNDPLANE 0.035", "GROUNDPLANE 825000000"), -1060,
         "line 9: GROUNDPLANE: 825000 m thick, more than a million times the thinnest"},
        {"TopPlaneOf825Kilometres",
         changed("TOPPLANE 0 0\nCORE DIEL 0.2", "TOPPLANE 825000000 5.8e7\nCORE DIEL 0.3",
                 "INDUCT:SFEM"),
         -1060, "line 7: TOPPLANE: 825000 m thick"},
        // SFEM's domain has no ground over a substrate alone: no capacitance, late in the solve.
        {"SubstrateWithoutGroundPlaneSfem",
         changed("GROUNDPLANE 0.035 5.8e7", "SUBSTRATE 0.1 10\nGROUNDPLANE 0 0", "INDUCT:SFEM"),
         -1060, "line 9: SFEM takes no ground from a SUBSTRATE without a GROUNDPLANE"},
        // A layer 1e20 times the air over it: SFEM's system came out not positive.
        {"PermittivityBeyondThePrecision", changed("0.2 4.2 0.02", "0.2 1e20 0.02", "INDUCT:SFEM"),
         -2322, "line 8: a permittivity of 1e+20 is more than 4.5e+15 times the weakest"},
        // A signal on a plane is shorted to the return the plane carries, as two ports that
        // touch are one piece of metal.
        {"SignalOnTheGroundPlane", changed("Z1=0.2 X2=0.35 Z2=0.235", "Z1=0 X2=0.35 Z2=0.035"),
         -2328, "conductor 1 (line 11) and the GROUNDPLANE touch: a SIGNAL must be apart"},
        {"TrapezoidOnTheGroundPlaneSfem",
         changed(strip, "SIGNAL X1=0 Z1=0 X2=0.35 Z2=0 X3=0.3 Z3=0.035 X4=0.05 SIGMA=5.8e7",
                 "INDUCT:SFEM"),
         -2328, "conductor 1 (line 11) and the GROUNDPLANE touch"},
        {"SignalUnderTheTopPlane",
         changed("TOPPLANE 0 0\nCORE DIEL 0.2", "TOPPLANE 0.035 5.8e7\nCORE DIEL 0.235",
                 "INDUCT:SFEM\nMODE 1"),
         -2328, "conductor 1 (line 11) and the TOPPLANE touch"},
        {"SignalOnTheSubstrate",
         also(changed("GROUNDPLANE 0.035 5.8e7", "SUBSTRATE 0.1 10\nGROUNDPLANE 0.035 5.8e7"),
              "Z1=0.2 X2=0.35 Z2=0.235", "Z1=0 X2=0.35 Z2=0.035"),
         -2328, "conductor 1 (line 12) and the SUBSTRATE touch"},
        {"OpenStackSfem", changed("GROUNDPLANE 0.035", "GROUNDPLANE 0", "INDUCT:SFEM"), -1060,
         "conductor 1 (line 11): the stack has no plane and no conductor is a RETURN"},
        {"OpenStackSfemMode1", changed("GROUNDPLANE 0.035", "GROUNDPLANE 0", "INDUCT:SFEM\nMODE 1"),
         -1060, "conductor 1 (line 11): the stack has no plane and no conductor is a RETURN"},
        {"OpenStackCube", changed("GROUNDPLANE 0.035", "GROUNDPLANE 0"), -1040,
         "conductor 1 (line 11): the stack has no plane and no conductor is a RETURN"},
        // A line shorter than its current loops has no R and L per unit length (L went
        // negative at 0.1 mm on both roads).
        {"ShortLengthCube", changed("LENGTH 10", "LENGTH 0.1"), -1060,
         "line 17: LENGTH 0.1 MM is too short for this cross-section: a line at least "},
        {"ShortLengthSfem", changed("LENGTH 10", "LENGTH 0.1", "INDUCT:SFEM"), -1060,
         "line 17: LENGTH 0.1 MM is too short"},
        // Gaps below what the solver resolves close (C1,2 of one conductor at 1 nm).
        {"NanometreGapSfem",
         changed(strip, std::string(strip) + "\n" + nanometreGap, "INDUCT:SFEM"), -2328,
         "conductor 1 (line 11) and conductor 2 (line 12) are closer than SFEM's mesh resolves"},
        {"NanometreGapCube", changed(strip, std::string(strip) + "\n" + nanometreGap), -1040,
         "conductor 1 (line 11) and conductor 2 (line 12): closer than the CUBE grid"},
        // Words that name nothing a run can use, named with their line.
        {"NoHeaderLine", changed("ORLA3D\n", ""), -2322,
         "line 19: END before the ORLA3D header line"},
        {"NameOfTheParentFolder", changed("NAME MSTRIP", "NAME .."), -2310,
         "line 5: NAME .. is no plain file name"},
        {"NameInTheParentFolder", changed("NAME MSTRIP", "NAME ../up"), -2310,
         "line 5: NAME ../UP is no plain file name"},
        {"OutputThroughFolders", changed("OUTPUT lcf", "OUTPUT bogus/../x"), -2310,
         "line 16: OUTPUT bogus/../x is no output format"},
        {"ModeWithoutAFlow", setting("MODE 2"), -1044, "line 20: MODE 2 is not supported"},
        {"MissingProcessFile", changed("STACK\n", "STACK missing.upf\n"), -1071,
         "line 6: the process file missing.upf cannot be read (No such file or directory)"},
        {"PolygonUnderCube", changed(strip, polygon), -1076,
         "conductor 1 (line 11): a POLYGON conductor is solved only with SOLVER INDUCT:SFEM and "
         "MODE 1"},
        {"PolygonUnderSfemMode0", changed(strip, polygon, "INDUCT:SFEM"), -1076,
         "conductor 1 (line 11): a POLYGON conductor is solved only with"},
        // Settings no engine can use.
        {"MeshFactorTooFine", setting("SFEMGLMESHFACT 1e-9", "INDUCT:SFEM"), -2322,
         "line 20: SFEMGLMESHFACT below 0.001"},
        {"NegativeMeshFactor", setting("SFEMGLMESHFACT -1", "INDUCT:SFEM"), -2322,
         "line 20: SFEMGLMESHFACT must be positive"},
        {"NegativeGridResolution", setting("CUBEGRIDRESOL -1"), -2322,
         "line 20: CUBEGRIDRESOL must be positive"},
        // MODE values outside 0, 1 and 20 to 32767 ran as MODE 0 (65556 held to 16 bits is 20).
        {"NegativeMode", setting("MODE -1"), -1044,
         "line 20: MODE -1 is not supported (0, 1, or 20 to 32767"},
        {"LeastSixteenBitMode", setting("MODE -32768"), -1044,
         "line 20: MODE -32768 is not supported"},
        {"ModeBeyondSixteenBits", setting("MODE 99999"), -1044,
         "line 20: MODE 99999 is not supported"},
        {"ModeThatWrapsToTwenty", setting("MODE 65556"), -1044,
         "line 20: MODE 65556 is not supported"},
        // Gaps a few grid units wide move to the grid's lines: C1,2 was that of a 10 nm gap for
        // every gap from 5 to 12 nm, of 20 nm at 15 nm.
        {"FiveNanometreGapCube",
         changed(strip, std::string(strip) + "\nSIGNAL X1=0.350005 Z1=0.2 X2=0.7 Z2=0.235"), -1040,
         "conductor 1 (line 11) and conductor 2 (line 12): closer than the CUBE grid "
         "(CUBEGRIDRESOL) resolves: the gap of 0.005 um becomes 0.01 um on its 0.01 um grid; "
         "CUBEGRIDRESOL 0.005 resolves it"},
        {"FifteenNanometreGapCube",
         changed(strip, std::string(strip) + "\nSIGNAL X1=0.350015 Z1=0.2 X2=0.7 Z2=0.235"), -1040,
         "conductor 1 (line 11) and conductor 2 (line 12): closer than the CUBE grid "
         "(CUBEGRIDRESOL) resolves: the gap of 0.015 um becomes 0.02 um"},
        {"GapOnTheGridOfItsLineCube", gapOnGrid("0.35012", "0.1"), -1040,
         "conductor 1 (line 11) and conductor 2 (line 12): closer than the CUBE grid "
         "(CUBEGRIDRESOL, line 21) resolves: the gap of 0.12 um becomes 0.1 um on its 0.1 um "
         "grid; CUBEGRIDRESOL 0.02 resolves it"},
        {"StripOverTheBackPlaneCube",
         changed("Z1=0.2 X2=0.35 Z2=0.235", "Z1=0.000015 X2=0.35 Z2=0.235"), -1040,
         "conductor 1 (line 11) and the back plane: closer than the CUBE grid (CUBEGRIDRESOL) "
         "resolves: the gap of 0.015 um becomes 0.02 um"},
        // Every token read as written: a number with more after it, a unit on a value (the
        // file's lengths are in its LINEARUNITS unit), a key given twice, a word that names
        // nothing, a word more on a line, a count that is no whole number. Each ran before
        // (0.35in as 0.35 mm, 350um as 350 mm, the last X2, a linear sweep for "linaer").
        {"InchesOnAValue", changed("X2=0.35 ", "X2=0.35in "), -2322,
         "line 11: X2=0.35IN: 0.35IN is not a number (a value takes no unit of its own"},
        {"MicrometresOnAValue", changed("X2=0.35 ", "X2=350um "), -2322,
         "line 11: X2=350UM: 350UM is not a number (a value takes no unit"},
        {"SigmaWithATrailingLetter", changed("SIGMA=5.8e7\n", "SIGMA=5.8e7x\n"), -2322,
         "line 11: SIGMA=5.8E7X: 5.8E7X is not a number"},
        {"CoordinateWithTrailingLetters", changed("X2=0.35 ", "X2=0.35abc "), -2322,
         "line 11: X2=0.35ABC: 0.35ABC is not a number"},
        {"CoordinateWithoutANumber", changed("X2=0.35 ", "X2= "), -2322,
         "line 11: X2= holds no number"},
        {"KeyGivenTwice", changed("X2=0.35 ", "X2=0.35 X2=0.5 "), -2322,
         "line 11: X2=0.5: X2 is given twice for this conductor"},
        {"UnknownConductorKey", changed("SIGMA=5.8e7\n", "SIGMA=5.8e7 WIBBLE=3\n"), -2322,
         "line 11: WIBBLE=3 is no conductor key"},
        {"KeyWithoutItsEquals", changed("SIGMA=5.8e7\n", "SIGMA 5.8e7\n"), -2322,
         "line 11: SIGMA is no conductor key"},
        {"MisspeltSweep", changed("FREQSCALE=log", "FREQSCALE=linaer"), -2322,
         "line 14: FREQSCALE=LINAER names no sweep: FREQSCALE=LOG or FREQSCALE=LIN"},
        {"UnknownSweep", changed("FREQSCALE=log", "FREQSCALE=bogus"), -2322,
         "line 14: FREQSCALE=BOGUS names no sweep"},
        {"WordMoreOnTheFrequencyLine", changed("FREQSCALE=log", "FREQSCALE=log 7"), -2322,
         "line 14: 7 after the FREQUENCY values: the line holds nothing more"},
        {"WordMoreOnTheLengthLine", changed("LENGTH 10", "LENGTH 10 mm"), -2322,
         "line 17: MM after LENGTH's value: the line holds nothing more"},
        {"LengthWithAUnit", changed("LENGTH 10", "LENGTH 10mm"), -2322,
         "line 17: 10MM: 10MM is not a number (a value takes no unit"},
        {"LayerValueWithATrailingLetter", changed("0.2 4.2 0.02", "0.2 4.2 0.02x"), -2322,
         "line 8: 0.02X: 0.02X is not a number"},
        {"WordMoreOnALayerLine", changed("0.2 4.2 0.02", "0.2 4.2 0.02 0 7"), -2322,
         "line 8: 7 after the layer's values: the line holds nothing more"},
        {"WordMoreOnAPlaneLine", changed("TOPPLANE 0 0", "TOPPLANE 0 0 0 7"), -2322,
         "line 7: 7 after TOPPLANE's values: the line holds nothing more"},
        {"HalfAPoint", changed("1e9 1e9 1", "1e9 1e10 2.5"), -2322,
         "line 14: 2.5 is not a whole number"},
        {"SweepOnOnePoint", changed("1e9 1e9 1", "1e9 1e9 3"), -1079,
         "line 14: the sweep starts and stops at 1e+09 Hz: give 1 point, or a stop above the "
         "start"},
        {"HalfAMode", setting("MODE 1.5"), -2322, "line 20: 1.5 is not a whole number"},
        {"ModeWithATrailingLetter", setting("MODE 1x"), -2322, "line 20: 1X: 1X is not a number"},
        {"ModeInHex", setting("MODE 0x1"), -2322, "line 20: 0X1: 0X1 is not a number"},
        {"ModeOfTwoValues", setting("MODE 1 2"), -2322,
         "line 20: 2 after the setting's value: the line holds nothing more"},
        {"UnknownSetting", setting("WIBBLE 3"), -2322,
         "line 20: WIBBLE is no solution setting (nor a section word)"},
        {"MisspeltSetting", setting("CUBEMAXREGRD 5"), -2322,
         "line 20: CUBEMAXREGRD is no solution setting"},
        {"GridResolutionWithATrailingLetter", setting("CUBEGRIDRESOL 0.01q"), -2322,
         "line 20: 0.01Q: 0.01Q is not a number"},
        {"PolygonPointWithTrailingLetters",
         changed(strip, "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 4 0 0.2 0.35abc 0.2 0.35 0.235 0 0.235"),
         -2322, "line 12: 0.35ABC: 0.35ABC is not a number"},
        {"PolygonOfHalfAPoint",
         changed(strip, "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 4.5 0 0.2 0.35 0.2 0.35 0.235 0 0.235"),
         -2322, "line 12: 4.5 is not a whole number"},
        {"BlockPermittivityWithATrailingLetter",
         changed("ANALYSIS\n",
                 "DIELECTRICS 1\nMASK POINTS=4 -1 0.2 1 0.2 1 0.3 -1 0.3 3.5x 0\nANALYSIS\n"),
         -2322, "line 13: 3.5X: 3.5X is not a number"},
        // Counts a POLYGON's lines do not hold, with what was announced and found.
        {"PolygonPointsBeyondTheCount",
         changed(strip,
                 "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 4\n0 0.2 0.35 0.2\n0.35 0.235 0 0.235 0 0.3"),
         -2330,
         "line 14: the POLYGON of line 12 announces 4 points and 2 came before this line, which "
         "holds 3 more: 5 in all"},
        {"PolygonOddNumberCount",
         changed(strip, "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 4 0 0.2 0.35 0.2 0.35"), -2330,
         "line 12: the POLYGON announces 4 points and 0 came before this line, which holds 5 "
         "numbers: an odd count"},
        // The points end short of the count where the next section begins (the POLYGON alone
        // on its line was refused as "Missing ANALYSIS", then as a line of one number).
        {"PolygonEndsBeforeItsCount", changed(strip, "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 40 0 0.2"),
         -2330,
         "line 13: the POLYGON of line 12 announces 40 points and 1 came before this line, which "
         "holds ANALYSIS, not a number: the points end 39 short of the count"},
        {"PolygonAloneOnItsLine", changed(strip, "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 16"), -2330,
         "line 13: the POLYGON of line 12 announces 16 points and 0 came before this line, which "
         "holds ANALYSIS, not a number: the points end 16 short of the count"},
    };
}

TEST(OrlaRunRefusalLineTest, EachRefusalNamesItsLineAndLeavesTheInput) {
    for (const Refusal& c : refusals()) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        writeFile(dir + "/m.imp", c.text);
        const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitStatus, 255) << r.out << r.err;
        EXPECT_NE(r.err.find(errorText(c.code)), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("ORLA input error: ") + c.message), std::string::npos)
            << r.err;
        // The same lines in the run's log.
        EXPECT_NE(readFile(dir + "/m.log").find(c.message), std::string::npos);
        EXPECT_EQ(readFile(dir + "/m.imp"), c.text);
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"m.imp", "m.log"}));
    }
}

// Six-digit rounding put the strip 0.2 nm above the dielectric's top: SFEM took the two for one
// point and failed after a minute. The edge is taken onto the boundary, the log says so, and
// the capacitance is the strip's on the boundary.
TEST(OrlaRunRefusalLineTest, EdgeAHairOffALayerBoundaryIsTakenOntoIt) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/ref.imp", changed("X1=0 ", "X1=0 ", "INDUCT:SFEM"));
    writeFile(dir + "/m.imp",
              changed("Z1=0.2 X2=0.35 Z2=0.235", "Z1=0.2000002 X2=0.35 Z2=0.235", "INDUCT:SFEM"));
    ASSERT_EQ(runOrlaRun({"ref.imp", "-q"}, dir).exitStatus, 0);
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(readFile(dir + "/m.log").find("ORLA note: conductor 1 (line 11): an edge within "),
              std::string::npos)
        << readFile(dir + "/m.log");
    const double c = lcfLastBlock(readFile(dir + "/m.lcf"))["C1,1"];
    const double reference = lcfLastBlock(readFile(dir + "/ref.lcf"))["C1,1"];
    EXPECT_NEAR(c, reference, 1e-6 * reference);
}

// -u and -g stop before any solve: a line too short for a model still gives its stack and its
// model data.
TEST(OrlaRunRefusalLineTest, ShortLineStillGivesItsStackAndModelData) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", changed("LENGTH 10", "LENGTH 0.1"));
    EXPECT_EQ(runOrlaRun({"m.imp", "-q", "-u"}, dir).exitStatus, 0);
    const ChildResult r = runOrlaRun({"m.imp", "-q", "-g"}, dir);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(fileExists(dir + "/MSTRIP_modelData.log"));
}

TEST(OrlaRunRefusalLineTest, TenthGcModelPrintsItsOwnText) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", gcModels(10));
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
    EXPECT_NE(r.out.find("More than 9 GCMODELs are currently not supported."), std::string::npos)
        << r.out;
    // Nine are taken.
    writeFile(dir + "/m.imp", gcModels(9));
    EXPECT_EQ(runOrlaRun({"m.imp", "-g", "-q"}, dir).exitStatus, 0);
}

// The filament solver takes outlines counter-clockwise only and ends the run with status 1 at
// one given the other way round; it names the conductor, and the same points reversed solve.
TEST(OrlaRunRefusalLineTest, ClockwisePolygonOnTheFilamentRoadNamesItsConductor) {
    const char* strip = "SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7";
    const std::string clockwise =
        changed(strip, "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 4 0 0.2 0 0.235 0.35 0.235 0.35 0.2",
                "INDUCT:SFEM");
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", clockwise.substr(0, clockwise.rfind("END")) + "MODE 1\nEND\n");
    ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("ORLA Error: [QST] Polygon input must have counter-clockwise order"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("conductor 1 (line 11): its POLYGON points run clockwise"),
              std::string::npos)
        << r.err;

    std::string counter = readFile(dir + "/m.imp");
    const std::string points = "0 0.2 0 0.235 0.35 0.235 0.35 0.2";
    counter.replace(counter.find(points), points.size(), "0 0.2 0.35 0.2 0.35 0.235 0 0.235");
    writeFile(dir + "/m.imp", counter);
    r = runOrlaRun({"m.imp", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

TEST(OrlaRunRefusalLineTest, SourcesThatNeverEndAreRefusedAtOnce) {
    const std::string dir = makeTempDir();
    // An endless source is a device: refused before any read.
    ChildResult r = runOrlaRun({"/dev/zero", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.err.find("/dev/zero is a character device, not a .imp file"), std::string::npos)
        << r.err;
    // A file that is no text: the first block read shows it.
    std::string binary = "ORLA3D\n";
    binary += std::string(100, '\0');
    writeFile(dir + "/zero.imp", binary);
    r = runOrlaRun({"zero.imp", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.err.find("line 2: the file holds a NUL byte"), std::string::npos) << r.err;
    // A folder has no lines to read.
    ASSERT_EQ(mkdir((dir + "/f.imp").c_str(), 0700), 0);
    r = runOrlaRun({"f.imp", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.err.find("f.imp is a folder"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(errorText(-2312)), std::string::npos) << r.err;
    // A file beyond the size bound ends at the line that holds its first byte too many.
    std::string big = microstrip();
    const size_t head = big.size(), bound = 64u << 20;
    const std::string comment = "* " + std::string(1000, '-') + "\n";
    while (big.size() <= bound) big += comment;
    writeFile(dir + "/big.imp", big);
    r = runOrlaRun({"big.imp", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 255);
    const size_t line = 21 + (bound - head) / comment.size();
    EXPECT_NE(r.err.find("ORLA input error: line " + std::to_string(line) +
                         ": the file is larger than 64 MB"),
              std::string::npos)
        << r.err;
}

// Whatever the run writes (log, model, mesh log, frequency-domain files, model-data log) is
// checked against its input before anything is written: the input and the folder stay as they
// were.
TEST(OrlaRunRefusalLineTest, OutputsNamedLikeTheInputLeaveItIntact) {
    const std::string cube = microstrip();
    const std::string sfem = setting("MODE 0", "INDUCT:SFEM");
    const std::string zc = setting("FDFILEOUTPUT 1");
    struct Case {
        const char* input;
        const std::string& text;
        std::vector<std::string> extra;  // options after the input
        const char* message;
    };
    const Case cases[] = {
        {"case.log", cube, {}, "the input case.log is also the run's log file case.log"},
        {"model.lcf", cube, {}, "the input model.lcf is also the run's model file model.lcf"},
        {"M.mlog", sfem, {}, "the input M.mlog is also the run's mesh log M.mlog"},
        {"M.Zc", zc, {}, "the input M.Zc is also the run's Zc file M.Zc"},
        {"MSTRIP_modelData.log",
         cube,
         {"-g", "-f", "out"},
         "the input MSTRIP_modelData.log is also the run's model-data log"},
        // The same file under another name.
        {"other.imp", cube, {"-f", "linked"}, "the input other.imp is also the run's model file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string dir = makeTempDir();
        writeFile(dir + "/" + c.input, c.text);
        // The second name only where the case is about it: a log of two names is refused as
        // such, before the inputs are looked at.
        if (std::find(c.extra.begin(), c.extra.end(), "linked") != c.extra.end()) {
            ASSERT_EQ(link((dir + "/" + c.input).c_str(), (dir + "/linked.lcf").c_str()), 0);
        }
        const struct stat before = statOf(dir + "/" + c.input);
        std::vector<std::string> args{c.input, "-q"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ChildResult r = runOrlaRun(args, dir);
        EXPECT_EQ(r.exitStatus, 255) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(errorText(-2310)), std::string::npos) << r.err;
        EXPECT_EQ(readFile(dir + "/" + c.input), c.text);
        const struct stat after = statOf(dir + "/" + c.input);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        for (const std::string& name : entriesIn(dir))
            EXPECT_EQ(name.find("orlaRun-pending"), std::string::npos) << name;
    }
}

TEST(OrlaRunRefusalLineTest, ModelFileThatIsAFolderIsRefusedBeforeTheSolve) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", microstrip());
    ASSERT_EQ(mkdir((dir + "/m.lcf").c_str(), 0700), 0);
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.err.find("the model file m.lcf is a folder"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir + "/m.log").find("orlaRun is running"), std::string::npos);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"m.imp", "m.lcf", "m.log"}));
}

// Over a file-size limit (SIGXFSZ not ignored by the caller, as under `ulimit -f`) the write
// fails: the run names the file and the limit and ends with its own code, and the model of the
// last run stays as it was.
TEST(OrlaRunPendingFileTest, FileSizeLimitIsAFailedWriteThatKeepsTheOldModel) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", changed("1e9 1e9 1", "1e6 1e10 41"));
    ASSERT_EQ(runOrlaRun({"m.imp", "-q"}, dir).exitStatus, 0);
    const std::string model = readFile(dir + "/m.lcf");
    ASSERT_GT(model.size(), 3000u);
    // The banner and the log fit; the model file of 41 points does not.
    const ChildResult r = runOrlaRunPiped({"m.imp", "-q"}, dir, [] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{3000, 3000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 255) << r.err;
    EXPECT_NE(r.err.find("ORLA output error: the model file m.lcf could not be written (File too "
                         "large: the file-size limit (ulimit -f) is 3000 bytes)\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(errorText(-1077)), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir + "/m.lcf"), model);
    EXPECT_EQ(entriesIn(dir), (std::vector<std::string>{"m.imp", "m.lcf", "m.log"}));
}

// A killed run's pending files are the program's own (a folder of its own, whose mark it
// wrote); the next run of the model takes them away, and nothing else: a user's files named
// like the model, or a folder named like a pending one without the program's mark, stay.
TEST(OrlaRunPendingFileTest, KilledRunsPendingFilesGoAndTheUsersFilesStay) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", changed("1e9 1e9 1", "1e6 1e10 41"));
    const ChildResult killed = runOrlaRunKilledAt({"m.imp"}, dir, "frequency 2 of 41");
    ASSERT_EQ(killed.signal, SIGKILL) << killed.out;
    std::vector<std::string> left;
    for (const std::string& name : entriesIn(dir))
        if (name.rfind(".m.lcf.orlaRun-pending-", 0) == 0) left.push_back(name);
    ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(entriesIn(dir));
    const std::string pending = dir + "/" + left[0];

    // Files of the user's, two days old, and a look-alike folder holding a file of theirs.
    const timeval old[2] = {{time(nullptr) - 172800, 0}, {time(nullptr) - 172800, 0}};
    const std::vector<std::string> mine = {"m.lcf.backup", "m.lcf.golden", "m.lcf.README",
                                           "m.lcf.AbC123", ".m.lcf.orlaRun-pending-Qz0123"};
    ASSERT_EQ(mkdir((dir + "/.m.lcf.orlaRun-pending-Qz0123").c_str(), 0700), 0);
    writeFile(dir + "/.m.lcf.orlaRun-pending-Qz0123/mark", "mine\n");
    for (const std::string& name : mine) {
        if (name[0] != '.') writeFile(dir + "/" + name, "mine\n");
        ASSERT_EQ(utimes((dir + "/" + name).c_str(), old), 0);
    }
    writeFile(dir + "/m.imp", microstrip());

    // While a live writer holds its mark, the pending folder stays.
    const int mark = open((pending + "/mark").c_str(), O_RDONLY);
    ASSERT_GE(mark, 0);
    ASSERT_EQ(flock(mark, LOCK_EX), 0);
    ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(isFolderPath(pending));
    close(mark);

    r = runOrlaRun({"m.imp", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_FALSE(isFolderPath(pending));
    for (const std::string& name : mine) EXPECT_TRUE(fileExists(dir + "/" + name)) << name;
    EXPECT_EQ(readFile(dir + "/m.lcf.README"), "mine\n");
    EXPECT_EQ(readFile(dir + "/.m.lcf.orlaRun-pending-Qz0123/mark"), "mine\n");
    EXPECT_EQ(entriesIn(dir), (std::vector<std::string>{".m.lcf.orlaRun-pending-Qz0123", "m.imp",
                                                        "m.lcf", "m.lcf.AbC123", "m.lcf.README",
                                                        "m.lcf.backup", "m.lcf.golden", "m.log"}));
}

}  // namespace
