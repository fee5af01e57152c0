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

#include <csignal>
#include <string>
#include <vector>

namespace {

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
        text.replace(text.find(line), line.size(), std::string("SOLVER ") + solver + "\nEND");
    }
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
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

struct Refusal {
    const char* name;
    std::string text;
    int code;
    const char* message;  // the line that says where
};

std::vector<Refusal> refusals() {
    const char* strip = "SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7";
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
        {"NameOfTwoWords", changed("NAME MSTRIP", "NAME MY STRIP"), -1068,
         "line 5: no STACK section was read: STRIP names no section"},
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
        {"OpenStackSfem", changed("GROUNDPLANE 0.035", "GROUNDPLANE 0", "INDUCT:SFEM"), -1060,
         "conductor 1 (line 11): the stack has no plane and no conductor is a RETURN"},
        {"OpenStackSfemMode1", changed("GROUNDPLANE 0.035", "GROUNDPLANE 0", "INDUCT:SFEM\nMODE 1"),
         -1060, "conductor 1 (line 11): the stack has no plane and no conductor is a RETURN"},
        {"OpenStackCube", changed("GROUNDPLANE 0.035", "GROUNDPLANE 0"), -1040,
         "conductor 1 (line 11): the stack has no plane and no conductor is a RETURN"},
        // Settings no engine can use.
        {"MeshFactorTooFine", setting("SFEMGLMESHFACT 1e-9", "INDUCT:SFEM"), -2322,
         "line 20: SFEMGLMESHFACT below 0.001"},
        {"NegativeMeshFactor", setting("SFEMGLMESHFACT -1", "INDUCT:SFEM"), -2322,
         "line 20: SFEMGLMESHFACT must be positive"},
        {"NegativeGridResolution", setting("CUBEGRIDRESOL -1"), -2322,
         "line 20: CUBEGRIDRESOL must be positive"},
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
    // An endless source: the first block read shows it is no text.
    ChildResult r = runOrlaRun({"/dev/zero", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.err.find("line 1: the file holds a NUL byte"), std::string::npos) << r.err;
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

TEST(OrlaRunRefusalLineTest, OutputsNamedLikeTheInputLeaveItIntact) {
    const std::string text = microstrip();
    struct Case {
        const char* input;
        std::vector<std::string> extra;  // options after the input
        const char* message;
    };
    const Case cases[] = {
        {"case.log", {}, "the input case.log is also the run's log file case.log"},
        {"model.lcf", {}, "the input model.lcf is also the run's model file model.lcf"},
        // The same file under another name.
        {"other.imp", {"-f", "linked"}, "the input other.imp is also the run's model file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string dir = makeTempDir();
        writeFile(dir + "/" + c.input, text);
        ASSERT_EQ(link((dir + "/" + c.input).c_str(), (dir + "/linked.lcf").c_str()), 0);
        std::vector<std::string> args{c.input, "-q"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ChildResult r = runOrlaRun(args, dir);
        EXPECT_EQ(r.exitStatus, 255) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(errorText(-2310)), std::string::npos) << r.err;
        EXPECT_EQ(readFile(dir + "/" + c.input), text);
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

TEST(OrlaRunPendingFileTest, FileSizeLimitLeavesNoPendingModel) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", changed("1e9 1e9 1", "1e6 1e10 41"));
    // The banner and the log fit; the model file of 41 points does not.
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir, [] {
        const rlimit limit{3000, 3000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(r.signal, SIGXFSZ) << r.exitStatus << r.err;
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"m.imp", "m.log"}));
}

TEST(OrlaRunPendingFileTest, StalePendingFilesOfTheModelAreRemovedAtTheNextStart) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", microstrip());
    // Left by runs ended with SIGKILL an hour ago, one still held by a live writer, and one of
    // another model.
    const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const char* name : {"m.lcf.AbC123", "m.lcf.held01", "mx.lcf.AbC123", "m.lcf.toolong1"}) {
        writeFile(dir + "/" + name, "half a model\n");
        ASSERT_EQ(utimes((dir + "/" + name).c_str(), hourAgo), 0);
    }
    const int held = open((dir + "/m.lcf.held01").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
    close(held);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"m.imp", "m.lcf", "m.lcf.held01",
                                                      "m.lcf.toolong1", "m.log", "mx.lcf.AbC123"}));
}

}  // namespace
