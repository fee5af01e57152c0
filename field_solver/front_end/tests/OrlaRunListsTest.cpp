// Through the built orlaRun, walking the program's own lists: every option of its table given
// twice, without its value and beside every other option; every file of its output list with
// each kind of thing planted at its name; every key of the input's key table without its value,
// with a decimal comma and with a word more; every signal it ends on, at a moment of the run's
// own progress. A new option, output, key or signal is walked without a new case.

#include "ChildProcess.h"
#include "CommandLine.h"
#include "ErrorText.h"
#include "ImpFixture.h"
#include "ImpKeys.h"
#include "RunFiles.h"
#include "outputs/OutputTarget.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The microstrip example at one frequency point. Its lines: 4 LINEARUNITS, 5 NAME, 7 TOPPLANE,
// 8 the layer, 9 GROUNDPLANE, 11 the conductor, 12 ANALYSIS, 13 FREQUENCY, 14 the frequencies,
// 15 the solver line, 16 OUTPUT, 17 LENGTH, 18 SOLUTIONSETTING, 19 its SOLVER line, 20 END.
std::string microstrip(const char* points = "1e9 1e9 1") {
    const std::string text = microstripAt(points);
    EXPECT_NE(text.find(points), std::string::npos);
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    if (from < text.size()) lines.push_back(text.substr(from));
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// Number (from 1) of the first line that begins with `start`.
int lineBeginning(const std::vector<std::string>& lines, const std::string& start) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].compare(0, start.size(), start) == 0) return static_cast<int>(i) + 1;
    ADD_FAILURE() << "no line begins with " << start;
    return 0;
}

std::string sfem(std::string text) {
    for (const char* from : {"SOLVER induct:cube", "SOLVER INDUCT:CUBE"}) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos);
        text.replace(at, std::strlen(from), "SOLVER INDUCT:SFEM");
    }
    return text;
}

std::string withSetting(const std::string& text, const std::string& line) {
    std::vector<std::string> lines = linesOf(text);
    const int solver = lineBeginning(lines, "SOLVER INDUCT:");
    lines.insert(lines.begin() + solver, line);
    return joined(lines);
}

// ---------------------------------------------------------------------------------------------
// The option table.

std::string optionWord(const OptionInfo& o) {
    return std::string("-") + o.letter;
}

// Two values of each option that takes one, both sound on their own.
std::vector<std::string> sampleValues(char letter) {
    static const std::map<char, std::vector<std::string>> values = {
        {'f', {"a", "b"}}, {'m', {"A", "B"}}, {'s', {"STATIC", "FULLWAVE"}}};
    const auto it = values.find(letter);
    return it != values.end() ? it->second : std::vector<std::string>{};
}

std::vector<std::string> given(const OptionInfo& o, int which) {
    std::vector<std::string> words{optionWord(o)};
    if (o.takesValue) {
        const std::vector<std::string> v = sampleValues(o.letter);
        if (v.size() == 2) words.push_back(v[static_cast<size_t>(which)]);
    }
    return words;
}

std::string spelled(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

struct OptionRun {
    ChildResult r;
    std::string dir;
};

OptionRun runWithOptions(const std::vector<std::vector<std::string>>& options) {
    OptionRun run{{}, makeTempDir()};
    writeFile(run.dir + "/m.imp", microstrip());
    std::vector<std::string> args{"m.imp"};
    for (const auto& o : options) args.insert(args.end(), o.begin(), o.end());
    run.r = runOrlaRun(args, run.dir);
    return run;
}

void expectCommandLineRefused(const OptionRun& run, const std::string& message) {
    EXPECT_EQ(run.r.signal, 0);
    EXPECT_EQ(run.r.exitStatus, 255) << run.r.err;
    EXPECT_EQ(run.r.err.rfind("ORLA input error: " + message, 0), 0u) << run.r.err;
    EXPECT_TRUE(contains(run.r.err, std::string(errorText(-2300)) + "\n")) << run.r.err;
    // Refused before anything is written.
    EXPECT_EQ(filesIn(run.dir), std::vector<std::string>{"m.imp"});
}

TEST(OrlaRunOptionTableTest, EveryOptionTwiceIsRefusedNamingBothWordsUnlessItMayRepeat) {
    for (const OptionInfo& o : optionTable()) {
        if (o.endsScan) continue;
        SCOPED_TRACE(optionWord(o));
        if (o.takesValue) {
            ASSERT_EQ(sampleValues(o.letter).size(), 2u) << "no sample values";
        }
        const std::vector<std::string> first = given(o, 0), second = given(o, 1);
        const OptionRun run = runWithOptions({first, second});
        if (o.mayRepeat) {
            EXPECT_FALSE(contains(run.r.err, "Usage error")) << run.r.err;
            EXPECT_FALSE(contains(run.r.err, "given twice")) << run.r.err;
        } else {
            expectCommandLineRefused(run, spelled(first) + " and " + spelled(second) + ": " +
                                              optionWord(o) + " is given twice; give it once");
        }
    }
}

TEST(OrlaRunOptionTableTest, EveryValueOptionWithoutItsValueNamesTheOption) {
    for (const OptionInfo& o : optionTable()) {
        if (!o.takesValue) continue;
        for (const std::vector<std::string>& after :
             {std::vector<std::string>{}, {"-q"}, {""}}) {
            SCOPED_TRACE(optionWord(o) + " followed by " + spelled(after));
            std::vector<std::string> option{optionWord(o)};
            option.insert(option.end(), after.begin(), after.end());
            const OptionRun run = runWithOptions({option});
            EXPECT_EQ(run.r.exitStatus, 255) << run.r.err;
            EXPECT_EQ(run.r.err.rfind("ORLA input error: " + optionWord(o) + " takes ", 0), 0u)
                << run.r.err;
            EXPECT_FALSE(fileExists(run.dir + "/m.log"));
        }
    }
}

// Two options of one group choose one thing twice; any other pair is taken.
TEST(OrlaRunOptionTableTest, EveryPairOfOptionsStandsTogetherUnlessTheyShareAGroup) {
    const std::vector<OptionInfo> table = optionTable();
    for (const OptionInfo& a : table)
        for (const OptionInfo& b : table) {
            if (a.letter == b.letter || a.endsScan || b.endsScan) continue;
            SCOPED_TRACE(optionWord(a) + " with " + optionWord(b));
            const std::vector<std::string> first = given(a, 0), second = given(b, 1);
            const OptionRun run = runWithOptions({first, second});
            if (a.group != 0 && a.group == b.group) {
                expectCommandLineRefused(run, spelled(first) + " and " + spelled(second) +
                                                  " cannot stand together");
            } else {
                EXPECT_FALSE(contains(run.r.err, "Usage error")) << run.r.err;
                EXPECT_FALSE(contains(run.r.err, "ORLA input error: -")) << run.r.err;
                EXPECT_TRUE(fileExists(run.dir + "/" + (a.letter == 'f' ? "a" : b.letter == 'f' ? "b" : "m") +
                                       ".log"))
                    << run.r.err;
            }
        }
}

// -h and -v end the scan with any option before or after them.
TEST(OrlaRunOptionTableTest, HelpAndVersionStandWithEveryOption) {
    const std::vector<OptionInfo> table = optionTable();
    for (const OptionInfo& end : table) {
        if (!end.endsScan) continue;
        for (const OptionInfo& other : table) {
            if (other.endsScan) continue;
            for (const bool before : {true, false}) {
                SCOPED_TRACE(optionWord(end) + (before ? " after " : " before ") +
                             optionWord(other));
                const OptionRun run =
                    before ? runWithOptions({given(other, 0), {optionWord(end)}})
                           : runWithOptions({{optionWord(end)}, given(other, 0)});
                EXPECT_EQ(run.r.exitStatus, end.letter == 'h' ? 0 : 255) << run.r.err;
                EXPECT_TRUE(contains(run.r.out, end.letter == 'h' ? "this header message"
                                                                  : "ORLA:v19.1.0"))
                    << run.r.out;
                EXPECT_EQ(filesIn(run.dir), std::vector<std::string>{"m.imp"});
            }
        }
    }
}

struct CommandLineRow {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

// Words that are no option of the table: a second input, a word after a switch, an empty
// argument, a solver type that is none.
TEST(OrlaRunOptionTableTest, WordsOutsideTheTableAreRefusedNamingThem) {
    const CommandLineRow rows[] = {
        {"SecondInput", {"m.imp", "other.imp"},
         "other.imp after m.imp: orlaRun reads one input file"},
        {"InputAfterASwitch", {"m.imp", "-q", "extra.imp"},
         "extra.imp after -q: orlaRun reads one input file"},
        {"EmptyArgument", {"m.imp", "-q", ""}, "an empty argument ('') after -q"},
        {"EmptyArgumentFirst", {"m.imp", "", "-q"}, "an empty argument ('') after m.imp"},
        {"MoreArgumentsThanTheLineTakes",
         {"m.imp", "-f", "a", "-m", "B", "-s", "STATIC", "-lcf", "-q"},
         "9 arguments after orlaRun: it takes one to eight"},
        {"DashesWithoutAnInput", {"--"}, "-- is followed by no input file"},
    };
    for (const CommandLineRow& row : rows) {
        SCOPED_TRACE(row.name);
        OptionRun run{{}, makeTempDir()};
        writeFile(run.dir + "/m.imp", microstrip());
        writeFile(run.dir + "/other.imp", microstrip());
        run.r = runOrlaRun(row.args, run.dir);
        EXPECT_EQ(run.r.exitStatus, 255) << run.r.err;
        EXPECT_EQ(run.r.err.rfind(std::string("ORLA input error: ") + row.message, 0), 0u)
            << run.r.err;
        EXPECT_EQ(filesIn(run.dir), (std::vector<std::string>{"m.imp", "other.imp"}));
    }
    const OptionRun bogus = runWithOptions({{"-q"}, {"-s", "bogus"}});
    EXPECT_EQ(bogus.r.exitStatus, 255);
    EXPECT_EQ(bogus.r.err.rfind("ORLA input error: -s bogus: Unknown solver type", 0), 0u)
        << bogus.r.err;
    EXPECT_FALSE(fileExists(bogus.dir + "/m.lcf"));
}

// A base that is a folder wrote "..lcf", ".lcf" or "/.lcf".
TEST(OrlaRunOptionTableTest, OutputBaseThatIsAFolderIsRefused) {
    for (const char* base : {".", "./", "sub", "sub/", "sub/.."}) {
        SCOPED_TRACE(base);
        const std::string dir = makeTempDir();
        writeFile(dir + "/m.imp", microstrip());
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
        const ChildResult r = runOrlaRun({"m.imp", "-q", "-f", base}, dir);
        EXPECT_EQ(r.exitStatus, 255) << r.err;
        EXPECT_EQ(r.err.rfind(std::string("ORLA input error: -f ") + base + " names a folder", 0),
                  0u)
            << r.err;
        EXPECT_TRUE(contains(r.err, std::string(errorText(-2310)))) << r.err;
        EXPECT_EQ(entriesIn(dir), (std::vector<std::string>{"m.imp", "sub"}));
        EXPECT_TRUE(entriesIn(dir + "/sub").empty());
    }
    // Blanks alone name no file; a dot with nothing after it ends the name.
    {
        const std::string blanks = makeTempDir();
        writeFile(blanks + "/m.imp", microstrip());
        const ChildResult r = runOrlaRun({"m.imp", "-q", "-f", " "}, blanks);
        EXPECT_EQ(r.exitStatus, 255);
        EXPECT_EQ(r.err.rfind("ORLA input error: -f   names no file: blanks only", 0), 0u)
            << r.err;
        EXPECT_EQ(entriesIn(blanks), std::vector<std::string>{"m.imp"});
        EXPECT_EQ(runOrlaRun({"m.imp", "-q", "-f", "a."}, blanks).exitStatus, 0);
        EXPECT_EQ(filesIn(blanks), (std::vector<std::string>{"a.lcf", "a.log", "m.imp"}));
    }
    // The root folder: nothing is tried there.
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", microstrip());
    const ChildResult r = runOrlaRun({"m.imp", "-q", "-f", "/"}, dir);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_EQ(r.err.rfind("ORLA input error: -f / names a folder", 0), 0u) << r.err;
    EXPECT_FALSE(fileExists("/.lcf"));
    EXPECT_FALSE(fileExists("/.log"));
}

// ---------------------------------------------------------------------------------------------
// The output list.

struct OutputSetup {
    const char* name;
    std::string text;
    std::vector<std::string> options;  // after m.imp -q -f out/L
    std::vector<std::pair<const char*, const char*>> environment;
    bool sfem = false, meshDisplay = false, geometryOnly = false;
};

std::vector<OutputSetup> outputSetups() {
    const std::string strip = microstrip();
    std::string process = strip;
    process.replace(process.find("STACK\n"), 6, "STACK proc.txt\n");
    return {
        {"Model", strip, {}, {}},
        {"Geometry", strip, {"-g"}, {}, false, false, true},
        {"Debug", strip, {}, {{"OSPREY_DEBUG", "debug.txt"}, {"NO_OSPREY", "1"}}},
        {"DisplayMesh", sfem(strip), {"-dm"}, {}, true, true},
        {"MeshData",
         sfem(strip),
         {},
         {{"FEM_MESH_DATA", "1"}, {"FEM_CONV_DATA", "1"}, {"SFEM_SOLUTION_DISPLAY", "1"}},
         true},
        {"AbcdFiles", withSetting(strip, "FDFILEOUTPUT 6"), {}, {}},
        {"NetworkFiles", withSetting(strip, "FDFILEOUTPUT 3"), {}, {}},
        {"RScaling", withSetting(strip, "MODE 20"), {}, {}},
        {"StackSummary", process, {}, {}},
    };
}

// The setup's list, as the run forms it from the same input and environment.
std::vector<RunOutput> listOf(const OutputSetup& setup) {
    ParsedImp parsed(setup.text);
    EXPECT_EQ(parsed.rc, 0) << setup.name << parsed.err;
    RunOutputChoice choice;
    choice.logPath = "out/L.log";
    choice.modelPath = "out/L.lcf";
    choice.sfemFamily = setup.sfem;
    choice.meshDisplay = setup.meshDisplay;
    choice.geometryOnly = setup.geometryOnly;
    choice.conductorCount = parsed.count;
    return runOutputFiles(choice, parsed.settings);
}

struct Environment {
    explicit Environment(const std::vector<std::pair<const char*, const char*>>& vars)
        : vars_(vars) {
        for (const auto& [name, value] : vars_) setenv(name, value, 1);
    }
    ~Environment() {
        for (const auto& [name, value] : vars_) unsetenv(name);
    }
    std::vector<std::pair<const char*, const char*>> vars_;
};

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A folder the run cannot write: without write permission, or (for the superuser, whom the
// permission bits do not stop) mounted read-only in a namespace of the run's own. False with
// the reason when neither can be made here.
bool lockFolder(const std::string& folder, std::string* why) {
    if (geteuid() != 0) {
        if (chmod(folder.c_str(), 0555) == 0) return true;
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

void lockFolderInChild(const std::string& workDir, const std::string& folder) {
    if (geteuid() != 0) return;
    const std::string absolute = workDir + "/" + folder;
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(absolute.c_str(), absolute.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, absolute.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        _exit(77);
    // The read-only working folder leaves out/, the other folder of the run, writable.
    const std::string out = workDir + "/out";
    if (folder == "." &&
        (mount(out.c_str(), out.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
         mount(nullptr, out.c_str(), nullptr, MS_BIND | MS_REMOUNT, nullptr) != 0))
        _exit(77);
    // The working folder is looked up again: the mount now stands over it.
    if (chdir(workDir.c_str()) != 0) _exit(77);
}

const char* const kPlantKinds[] = {"symlink",    "dangling", "linkToFolder", "hardlink",
                                   "folder",     "fifo",     "devNull",      "devFull",
                                   "procSelfFd1", "unwritableFolder"};

void plant(const std::string& kind, const std::string& dir, const std::string& at) {
    int rc = 0;
    const std::string victim = dir + "/victim.txt";
    if (kind == "symlink") rc = symlink(victim.c_str(), at.c_str());
    if (kind == "dangling") rc = symlink((dir + "/nowhere/none.txt").c_str(), at.c_str());
    if (kind == "linkToFolder") rc = symlink((dir + "/elsewhere").c_str(), at.c_str());
    if (kind == "hardlink") rc = link(victim.c_str(), at.c_str());
    if (kind == "folder") rc = mkdir(at.c_str(), 0700);
    if (kind == "fifo") rc = mkfifo(at.c_str(), 0600);
    if (kind == "devNull") rc = symlink("/dev/null", at.c_str());
    if (kind == "devFull") rc = symlink("/dev/full", at.c_str());
    if (kind == "procSelfFd1") rc = symlink("/proc/self/fd/1", at.c_str());
    ASSERT_EQ(rc, 0) << kind << " at " << at << ": " << std::strerror(errno);
}

// Every output of every setup, with each kind planted at its name: the run is refused before
// anything is written, with the file's name and the reason in the .log's words, and what the
// name leads to keeps every byte.
TEST(OrlaRunOutputListTest, EveryOutputWithAnythingPlantedAtItsNameIsRefusedAsTheLogIs) {
    std::set<std::string> rolesSeen, pathsDone;
    int lockedSkipped = 0;
    std::string lockReason;
    for (const OutputSetup& setup : outputSetups()) {
        const Environment environment(setup.environment);
        const std::vector<RunOutput> outputs = listOf(setup);
        for (const RunOutput& output : outputs) {
            rolesSeen.insert(output.role);
            if (!pathsDone.insert(output.role + ":" + output.path).second) continue;
            for (const std::string kind : kPlantKinds) {
                SCOPED_TRACE(std::string(setup.name) + ": the " + output.role + " " +
                             output.path + " as " + kind);
                const std::string dir = makeTempDir();
                writeFile(dir + "/m.imp", setup.text);
                writeFile(dir + "/proc.txt", "");
                writeFile(dir + "/victim.txt", "the user's own lines\n");
                ASSERT_EQ(mkdir((dir + "/out").c_str(), 0700), 0);
                ASSERT_EQ(mkdir((dir + "/elsewhere").c_str(), 0700), 0);
                const std::string at = dir + "/" + output.path;
                const std::string folder = folderOf(output.path);
                std::string expectedPath = output.path;
                if (kind == "unwritableFolder") {
                    if (!lockFolder(dir + "/" + folder, &lockReason)) {
                        ++lockedSkipped;
                        continue;
                    }
                    // The first file of the list in that folder is the one refused.
                    for (const RunOutput& o : outputs)
                        if (folderOf(o.path) == folder) {
                            expectedPath = o.path;
                            break;
                        }
                } else {
                    plant(kind, dir, at);
                }
                struct stat before {};
                lstat(at.c_str(), &before);
                std::vector<std::string> args{"m.imp", "-q", "-f", "out/L"};
                args.insert(args.end(), setup.options.begin(), setup.options.end());
                const ChildResult r = runOrlaRunPiped(args, dir, [&] {
                    alarm(120);  // a run held by a FIFO fails the test instead
                    if (kind == "unwritableFolder") lockFolderInChild(dir, folder);
                });
                chmod((dir + "/" + folder).c_str(), 0700);
                if (r.exitStatus == 77 && kind == "unwritableFolder") {
                    ++lockedSkipped;
                    lockReason = "no private read-only mount can be made here";
                    continue;
                }
                EXPECT_EQ(r.signal, 0);
                EXPECT_EQ(r.exitStatus, 255) << r.err;
                EXPECT_TRUE(contains(r.err, "Can't open file " + expectedPath + " to write ("))
                    << r.err;
                EXPECT_EQ(readFile(dir + "/victim.txt"), "the user's own lines\n");
                EXPECT_TRUE(entriesIn(dir + "/elsewhere").empty());
                EXPECT_FALSE(fileExists(dir + "/nowhere"));
                // Nothing of the run's was written: no model, no other file of the list.
                for (const RunOutput& o : outputs)
                    if (o.path != output.path && o.role != "log file") {
                        EXPECT_FALSE(fileExists(dir + "/" + o.path)) << o.path;
                    }
                if (kind != "unwritableFolder") {
                    struct stat after {};
                    EXPECT_EQ(lstat(at.c_str(), &after), 0);
                    EXPECT_EQ(after.st_ino, before.st_ino);
                    EXPECT_EQ(after.st_mode, before.st_mode);
                }
            }
        }
    }
    // Every role of the list is reached by some setup.
    for (const std::string& role : runOutputRoles())
        EXPECT_TRUE(rolesSeen.count(role) != 0) << "no setup writes a " << role;
    if (lockedSkipped > 0)
        std::printf("note: %d unwritable-folder rows skipped: %s\n", lockedSkipped,
                    lockReason.c_str());
}

// The -g log and the mesh dumps refused as folders once ended in an abort or a message without
// a name: now they name the file and the reason and leave the rest unwritten.
TEST(OrlaRunOutputListTest, ModelDataLogAndMeshFilesAsFoldersNameTheFile) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        const char* folder;
    } rows[] = {
        {"ModelDataLog", microstrip(), {"-g"}, "MSTRIP_modelData.log"},
        {"Elements", sfem(microstrip()), {"-dm"}, "m.ele"},
        {"Nodes", sfem(microstrip()), {"-dm"}, "m.node"},
        {"Parts", sfem(microstrip()), {"-dm"}, "m.part"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = makeTempDir();
        writeFile(dir + "/m.imp", row.text);
        ASSERT_EQ(mkdir((dir + "/" + row.folder).c_str(), 0700), 0);
        std::vector<std::string> args{"m.imp", "-q"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const ChildResult r = runOrlaRun(args, dir);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitStatus, 255) << r.err;
        EXPECT_TRUE(contains(r.err, std::string("Can't open file ") + row.folder +
                                        " to write (" + std::strerror(EISDIR) + ")"))
            << r.err;
        EXPECT_TRUE(contains(readFile(dir + "/m.log"), std::string("Can't open file ") +
                                                           row.folder))
            << readFile(dir + "/m.log");
    }
}

// With standard output and error closed, the console lines once landed in the .log (NUL bytes,
// the progress lines); now they go nowhere and the .log holds its own lines only.
TEST(OrlaRunOutputListTest, ClosedStandardDescriptorsLeaveTheLogItsOwn) {
    for (const bool inputToo : {false, true}) {
        SCOPED_TRACE(inputToo ? "0, 1 and 2 closed" : "1 and 2 closed");
        const std::string dir = makeTempDir();
        writeFile(dir + "/m.imp", microstrip("1e6 1e9 5"));
        const ChildResult r = runOrlaRun({"m.imp"}, dir, [inputToo] {
            if (inputToo) close(STDIN_FILENO);
            close(STDOUT_FILENO);
            close(STDERR_FILENO);
        });
        EXPECT_EQ(r.exitStatus, 0);
        const std::string log = readFile(dir + "/m.log");
        EXPECT_EQ(log.find('\0'), std::string::npos);
        EXPECT_FALSE(contains(log, "frequency 1 of 5")) << log;
        EXPECT_EQ(log.rfind("-----------------------------  orlaRun", 0), 0u) << log;
        EXPECT_TRUE(contains(log, "Modeling has finished")) << log;
        EXPECT_TRUE(contains(readFile(dir + "/m.lcf"), "C1,1"));
    }
}

// ---------------------------------------------------------------------------------------------
// The key table.

struct KeyFixture {
    std::string text;
    int keyLine;    // where the key stands
    int valueLine;  // where its values stand
};

// A sound value of each kind.
std::string sampleValue(char kind, const ImpKeyRow& row) {
    switch (kind) {
        case 'U': return "MM";
        case 'F': return row.word == "OUTPUT" ? "lcf" : "table.dat";
        case 'W':
            if (row.word == "FREQUENCY") return "FREQSCALE=LOG";
            return row.word == "SOLVER" ? "INDUCT:CUBE" : row.word == "layer" ? "DIEL" : "X";
        case 'C': return row.word == "FREQUENCY" ? "1" : "0";
        default: return row.place == ImpKeyPlace::kStack ? "0.2" : "1e9";
    }
}

// The row's key with `values` (words after it) in the microstrip, where such a line goes.
KeyFixture keyFixture(const ImpKeyRow& row, const std::string& values) {
    std::vector<std::string> lines = linesOf(microstrip());
    const std::string key = row.word == "layer" ? "CORE" : row.word;
    const std::string line = key + (values.empty() ? "" : " " + values);
    auto replaceAt = [&](const std::string& start) {
        const int at = lineBeginning(lines, start);
        lines[static_cast<size_t>(at - 1)] = line;
        return at;
    };
    auto insertAfter = [&](const std::string& start, const std::vector<std::string>& added) {
        const int at = lineBeginning(lines, start);
        lines.insert(lines.begin() + at, added.begin(), added.end());
        return at + static_cast<int>(added.size());
    };
    int keyLine = 0;
    switch (row.place) {
        case ImpKeyPlace::kSection:
            if (key == "SOLVER")
                keyLine = replaceAt("SOLVER INDUCT:CUBE");
            else if (key == "LINEARUNITS" || key == "NAME" || key == "OUTPUT" || key == "LENGTH")
                keyLine = replaceAt(key);
            else
                keyLine = insertAfter("NAME", {line});
            return {joined(lines), keyLine, keyLine};
        case ImpKeyPlace::kFrequency: {
            keyLine = lineBeginning(lines, "FREQUENCY");
            if (values.empty()) {
                lines.erase(lines.begin() + keyLine);
            } else {
                lines[static_cast<size_t>(keyLine)] = values;
            }
            return {joined(lines), keyLine, keyLine + 1};
        }
        case ImpKeyPlace::kStack:
            if (key == "SUBSTRATE")
                keyLine = insertAfter("CORE", {line});
            else
                keyLine = replaceAt(key == "CORE" ? "CORE" : key);
            return {joined(lines), keyLine, keyLine};
        case ImpKeyPlace::kGcModel:
            keyLine = insertAfter("SIGNAL", {"GCMODEL", line});
            return {joined(lines), keyLine, keyLine};
        case ImpKeyPlace::kSetting:
            keyLine = insertAfter("SOLVER INDUCT:CUBE", {line});
            return {joined(lines), keyLine, keyLine};
    }
    return {};
}

// The values of a row as a line holds them after its key: all of them (GCMODEL with its '=').
std::string valuesOf(const ImpKeyRow& row, size_t count, const std::string& first = "") {
    std::string text = row.place == ImpKeyPlace::kGcModel ? "=" : "";
    for (size_t i = 0; i < count; ++i) {
        const std::string value = i == 0 && !first.empty() ? first : sampleValue(row.values[i], row);
        text += (text.empty() ? "" : " ") + value;
    }
    return text;
}

ChildResult runKeyFixture(const KeyFixture& f, std::string* dirOut = nullptr) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", f.text);
    writeFile(dir + "/table.dat", "");
    if (dirOut != nullptr) *dirOut = dir;
    return runOrlaRun({"m.imp", "-q", "-g"}, dir);
}

std::string rowName(const ImpKeyRow& row) {
    static const char* const places[] = {"section", "frequency", "stack", "gcmodel", "setting"};
    return row.word + " (" + places[static_cast<int>(row.place)] + ")";
}

TEST(OrlaRunKeyTableTest, EveryKeyWithoutItsValueSaysSoOnItsLine) {
    for (const ImpKeyRow& row : impKeyTable()) {
        SCOPED_TRACE(rowName(row));
        const KeyFixture f = keyFixture(row, "");
        const ChildResult r = runKeyFixture(f);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitStatus, 255) << r.err;
        const std::string expected =
            row.word == "layer"
                ? "a layer line needs five or six words"
                : (row.word + " has no value");
        EXPECT_EQ(r.err.rfind("ORLA input error: line " + std::to_string(f.keyLine) + ": " + expected,
                              0),
                  0u)
            << r.err;
    }
}

TEST(OrlaRunKeyTableTest, EveryNumberWithADecimalCommaIsRefusedWithTheHint) {
    for (const ImpKeyRow& row : impKeyTable()) {
        const size_t at = row.values.find_first_of("NC");
        if (at == std::string::npos) continue;
        SCOPED_TRACE(rowName(row));
        // The numbers before it as the row takes them, the comma in the first number.
        const size_t count = std::max<size_t>(static_cast<size_t>(row.least), at + 1);
        std::string values = row.place == ImpKeyPlace::kGcModel ? "=" : "";
        for (size_t i = 0; i < count; ++i) {
            const std::string v = i == at ? "1,5" : sampleValue(row.values[i], row);
            values += (values.empty() ? "" : " ") + v;
        }
        const KeyFixture f = keyFixture(row, values);
        const ChildResult r = runKeyFixture(f);
        EXPECT_EQ(r.exitStatus, 255) << r.err;
        EXPECT_EQ(r.err.rfind("ORLA input error: line " + std::to_string(f.valueLine) + ": ", 0),
                  0u)
            << r.err;
        EXPECT_TRUE(contains(r.err, "(the decimal mark is a point: write 1.5, not 1,5)"))
            << r.err;
    }
    // The stack lines, each once read as another model.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"CORE DIEL 0.2 4.2 0.02", "CORE DIEL 0.2 4,2 0.02"},
             {"CORE DIEL 0.2 4.2 0.02", "CORE DIEL 0.2 4.2 0,02"},
             {"GROUNDPLANE 0.035 5.8e7", "GROUNDPLANE 0.035 5,8e7"},
             {"TOPPLANE 0 0", "TOPPLANE 0,1 5.8e7"}}) {
        SCOPED_TRACE(to);
        std::string text = microstrip();
        text.replace(text.find(from), from.size(), to);
        const std::vector<std::string> lines = linesOf(text);
        const ChildResult r = runKeyFixture({text, 0, 0});
        EXPECT_EQ(r.exitStatus, 255) << r.err;
        EXPECT_EQ(r.err.rfind("ORLA input error: line " +
                                  std::to_string(lineBeginning(lines, to)) + ": ",
                              0),
                  0u)
            << r.err;
        EXPECT_TRUE(contains(r.err, "the decimal mark is a point")) << r.err;
    }
    // Commas as separators keep their meaning: a pair of numbers written with points.
    std::string pair = microstrip();
    pair.replace(pair.find("CORE DIEL 0.2 4.2 0.02"), 22, "CORE,DIEL,0.2,4.2,0.02");
    const ChildResult r = runKeyFixture({pair, 0, 0});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

TEST(OrlaRunKeyTableTest, EveryKeyWithAWordMoreIsRefusedNamingTheWord) {
    for (const ImpKeyRow& row : impKeyTable()) {
        if (row.most < 0) continue;
        SCOPED_TRACE(rowName(row));
        const KeyFixture f =
            keyFixture(row, valuesOf(row, static_cast<size_t>(row.most)) + " EXTRA");
        const ChildResult r = runKeyFixture(f);
        EXPECT_EQ(r.exitStatus, 255) << r.err;
        EXPECT_EQ(r.err.rfind("ORLA input error: line " + std::to_string(f.valueLine) +
                                  ": EXTRA after ",
                              0),
                  0u)
            << r.err;
        EXPECT_TRUE(contains(r.err, "the line holds nothing more")) << r.err;
    }
}

// The same rows with their values pass the key table: the refusals above come from what was
// changed. (Other checks may still refuse such a value: a setting's own range, a plane's place.)
TEST(OrlaRunKeyTableTest, EveryKeyWithItsValuesPassesTheTable) {
    for (const ImpKeyRow& row : impKeyTable()) {
        SCOPED_TRACE(rowName(row));
        const KeyFixture f = keyFixture(row, valuesOf(row, static_cast<size_t>(row.least)));
        const ChildResult r = runKeyFixture(f);
        for (const char* refusal : {"has no value", "decimal comma", "the line holds nothing more"})
            EXPECT_FALSE(contains(r.err, refusal)) << r.err;
    }
}

// Messages that once named another line or no line.
TEST(OrlaRunKeyTableTest, RefusalsNameTheirOwnLine) {
    const std::string strip = microstrip();
    const auto changed = replacedOnce;
    const struct {
        const char* name;
        std::string text;
        int status;
        const char* message;
    } rows[] = {
        {"PolyindInBothPlaces",
         changed(changed(strip, "SOLVER induct:cube", "SOLVER POLYIND:CUBE"),
                 "SOLVER INDUCT:CUBE", "SOLVER POLYIND:CUBE"),
         1, "line 19: SOLVER POLYIND:CUBE is a POLYIND solver"},
        {"MistypedHeader", changed(strip, "ORLA3D", "ORLA3Djunk"), 255,
         "line 3: ORLA3DJUNK is no header line"},
        {"BlanksBeforeTheHeader", changed(strip, "ORLA3D", "  ORLA3D"), 255,
         "line 3: the header ORLA3D must stand at the start of its line"},
        {"WordAfterTheHeader", changed(strip, "ORLA3D", "ORLA3D junk"), 255,
         "line 3: JUNK after ORLA3D: the line holds nothing more"},
        {"SecondPortTable", changed(strip, "ANALYSIS", "PORTTABLE\nPORTTABLE\nANALYSIS"), 255,
         "line 13: PORTTABLE is given again (first on line 12)"},
        // Once dropped without a word: the conductor was made with X1 at 0.
        {"KeyBeforeTheFirstConductor", changed(strip, "SIGNAL X1=0 ", "X1=0.1 SIGNAL "), 255,
         "line 11: X1=0.1 stands before any conductor: a conductor line begins with SIGNAL, "
         "RETURN or FLOAT"},
        {"NegativeNumberWithADecimalComma",
         changed(strip, "CORE DIEL 0.2 4.2 0.02", "CORE DIEL 0.2 4.2 -0,02"), 255,
         "line 8: CORE: -0,02 is a number with a decimal comma, which the line would read as two "
         "numbers (the decimal mark is a point: write -0.02, not -0,02)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ChildResult r = runKeyFixture({row.text, 0, 0});
        EXPECT_EQ(r.exitStatus, row.status) << r.err;
        EXPECT_EQ(r.err.rfind(std::string("ORLA input error: ") + row.message, 0), 0u) << r.err;
    }
    // A second PORTTABLE among the ports of a table.
    std::string pairText = readFile(std::string(ORLA_EXAMPLES_DIR) + "/coupled_microstrip.imp");
    pairText = changed(pairText, "PORT2 GROUP=N", "PORTTABLE\nPORT2 GROUP=N");
    const std::vector<std::string> lines = linesOf(pairText);
    const ChildResult r = runKeyFixture({pairText, 0, 0});
    EXPECT_EQ(r.exitStatus, 255);
    const int second = lineBeginning(lines, "PORT2") - 1;
    EXPECT_EQ(r.err.rfind("ORLA input error: line " + std::to_string(second) +
                              ": PORTTABLE is given again",
                          0),
              0u)
        << r.err;
}

// ---------------------------------------------------------------------------------------------
// The signals.

// Every signal the run ends on, sent at a frequency point drawn at random: the run ends by that
// signal, the model of the last run stays whole and no pending file is left.
TEST(OrlaRunSignalListTest, EverySignalOfTheListAtARandomPointKeepsTheOldModel) {
    rlimit noCore{0, 0};
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    setrlimit(RLIMIT_CORE, &noCore);
    std::random_device device;
    std::mt19937 random(device());
    std::uniform_int_distribution<int> point(2, 60);
    for (const int s : outputs::EndingSignals()) {
        const int at = point(random);
        SCOPED_TRACE(std::string(strsignal(s)) + " (" + std::to_string(s) + ") at point " +
                     std::to_string(at));
        // The signal takes its usual effect in the run, whatever the test runner set.
        struct sigaction usual {}, kept {};
        usual.sa_handler = SIG_DFL;
        sigaction(s, &usual, &kept);
        const std::string dir = makeTempDir();
        writeFile(dir + "/m.imp", microstrip("1e6 1e9 1000000"));
        writeFile(dir + "/m.lcf", "the last run's model\n");
        bool pendingSeen = false;
        const ChildResult r = runOrlaRunSignalledAt(
            {"m.imp"}, dir, "frequency " + std::to_string(at) + " of 1000000:", [&](pid_t pid) {
                for (const std::string& name : entriesIn(dir))
                    pendingSeen = pendingSeen || contains(name, "orlaRun-pending");
                kill(pid, s);
            });
        sigaction(s, &kept, nullptr);
        EXPECT_TRUE(pendingSeen);
        EXPECT_EQ(r.signal, s) << r.exitStatus;
        EXPECT_EQ(readFile(dir + "/m.lcf"), "the last run's model\n");
        EXPECT_EQ(entriesIn(dir), (std::vector<std::string>{"m.imp", "m.lcf", "m.log"}));
    }
    setrlimit(RLIMIT_CORE, &core);
}

}  // namespace
