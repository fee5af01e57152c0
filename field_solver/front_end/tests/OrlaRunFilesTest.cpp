// What orlaRun reads and writes as files: only regular files are read (a FIFO ends the run at
// once), every failed open or write names the file and the system's reason, lines are read
// whole, and an outside solver named without a folder is looked up in PATH's absolute folders.

#include "ChildProcess.h"
#include "ErrorText.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

const char* const kStrip = "SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7";

// The microstrip's strip as a polygon of these point lines, on the MODE 1 road.
std::string polygonStrip(const std::string& pointLines) {
    return oneSolver(
        replaced(replaced(microstrip(), kStrip, "SIGNAL X1=0 SIGMA=5.8e7\n" + pointLines),
                 "SOLVER INDUCT:CUBE\nEND", "SOLVER INDUCT:SFEM\nMODE 1\nEND"));
}

// A run that would wait on a FIFO for ever ends by this alarm instead, and the test fails.
void guardAgainstAHang() {
    alarm(60);
}

struct NonRegular {
    const char* name;
    std::string text;  // m.imp, naming the FIFO or folder
    const char* made;  // made as a FIFO ("fifo:") or a folder ("dir:")
    const char* message;
};

TEST(OrlaRunFilesTest, OnlyRegularFilesAreReadAndOthersEndTheRunAtOnce) {
    const std::string dir = makeTempDir();
    ASSERT_EQ(mkfifo((dir + "/f.imp").c_str(), 0600), 0);
    ChildResult r = runOrlaRun({"f.imp", "-q"}, dir, guardAgainstAHang);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.err.find("ORLA input error: f.imp is a FIFO, not a .imp file"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(errorText(-2312)), std::string::npos) << r.err;
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"f.imp"}));

    // The files the input names: a process file, a frequency table, a geometry file.
    const NonRegular cases[] = {
        {"FifoProcessFile", replaced(microstrip(), "STACK\n", "STACK tech.upf\n"), "fifo:tech.upf",
         "line 6: the process file tech.upf is a FIFO, not a regular file"},
        {"FifoFrequencyTable",
         replaced(microstrip(), "GROUNDPLANE 0.035 5.8e7", "GROUNDPLANE 0.035 5.8e7 table.dat"),
         "fifo:table.dat", "line 9: the frequency table table.dat is a FIFO, not a regular file"},
        {"FolderGeometryFile",
         replaced(microstrip(), "NAME MSTRIP\n", "NAME MSTRIP\nGEOMFILE g.rlgrp\n"), "dir:g.rlgrp",
         "line 6: the geometry file g.rlgrp is a folder, not a regular file"},
    };
    for (const NonRegular& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string here = makeTempDir();
        writeFile(here + "/m.imp", c.text);
        const std::string made = c.made;
        const std::string path = here + "/" + made.substr(made.find(':') + 1);
        if (made.rfind("fifo:", 0) == 0)
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        r = runOrlaRun({"m.imp", "-q"}, here, guardAgainstAHang);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitStatus, 255) << r.err;
        EXPECT_NE(r.err.find(std::string("ORLA input error: ") + c.message), std::string::npos)
            << r.err;
        EXPECT_NE(readFile(here + "/m.log").find(c.message), std::string::npos);
    }
}

TEST(OrlaRunFilesTest, InputThatCannotBeOpenedNamesTheReason) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", microstrip());
    const struct {
        const char* path;
        const char* message;
    } cases[] = {
        {"missing.imp", "Can't open file missing.imp to read (No such file or directory)"},
        {"m.imp/x.imp", "Can't open file m.imp/x.imp to read (Not a directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ChildResult r = runOrlaRun({c.path, "-q"}, dir);
        EXPECT_EQ(r.exitStatus, 255);
        EXPECT_NE(r.err.find(std::string(c.message) + "\n"), std::string::npos) << r.err;
    }
}

// A file-size limit with SIGXFSZ ignored makes every write beyond it fail, as a full disk does:
// at each level the file that could not be written is named with the system's reason, the run
// ends with -1, and no pending file is left.
TEST(OrlaRunFilesTest, FailedWritesNameTheFileAndTheReasonAtEveryLevel) {
    const struct {
        rlim_t limit;
        const char* message;
    } levels[] = {
        // Not even the model file's mark fits.
        {0, "Can't open file m.lcf to write (File too large: the file-size limit (ulimit -f) "
            "is 0 bytes)\n"},
        {0, "ORLA output error: the log file m.log could not be written (File too large: the "
            "file-size limit (ulimit -f) is 0 bytes)\n"},
        // The mark fits, the model does not.
        {100, "ORLA output error: the model file m.lcf could not be written (File too large: the "
              "file-size limit (ulimit -f) is 100 bytes)\n"},
        // The model fits, the log does not.
        {1000, "ORLA output error: the log file m.log could not be written (File too large: the "
               "file-size limit (ulimit -f) is 1000 bytes)\n"},
    };
    for (const auto& level : levels) {
        SCOPED_TRACE(level.limit);
        const std::string dir = makeTempDir();
        writeFile(dir + "/m.imp", microstrip());
        const ChildResult r = runOrlaRunPiped({"m.imp", "-q"}, dir, [&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{level.limit, level.limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitStatus, 255) << r.err;
        EXPECT_NE(r.err.find(level.message), std::string::npos) << r.err;
        for (const std::string& name : entriesIn(dir))
            EXPECT_EQ(name.find("orlaRun-pending"), std::string::npos) << name;
    }
}

// Lines are read whole: a POLYGON longer than any fixed line buffer, or announced alone on its
// line, is the same conductor as its points written over several short lines.
TEST(OrlaRunFilesTest, LongAndShortPolygonLinesGiveTheSameLine) {
    std::string longLine = "POLYGON 16";
    std::string shortLines = "POLYGON 16\n";
    for (int i = 0; i < 16; ++i) {
        const bool bottom = i < 8;
        const double x = bottom ? 0.05 * i : 0.35 - 0.05 * (i - 8);
        char pair[64];
        std::snprintf(pair, sizeof pair, " %.10f %.10f", x, bottom ? 0.2 : 0.235);
        longLine += pair;
        shortLines += std::string(pair + 1) + "\n";
    }
    ASSERT_GT(longLine.size(), 254u);
    shortLines.pop_back();
    const std::string dir = makeTempDir();
    writeFile(dir + "/long.imp", polygonStrip(longLine));
    writeFile(dir + "/short.imp", polygonStrip(shortLines));
    for (const char* input : {"long.imp", "short.imp"}) {
        const ChildResult r = runOrlaRun({input, "-q"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << input << r.err;
    }
    const std::string lcf = readFile(dir + "/long.lcf");
    EXPECT_NE(lcf.find("C1,1"), std::string::npos);
    EXPECT_EQ(lcf, readFile(dir + "/short.lcf"));

    // A conductor line made long by words that name no key is read as the short one.
    writeFile(dir + "/plain.imp", microstrip());
    writeFile(dir + "/wordy.imp",
              replaced(microstrip(), kStrip, std::string(kStrip) + " " + std::string(300, '*')));
    for (const char* input : {"plain.imp", "wordy.imp"})
        ASSERT_EQ(runOrlaRun({input, "-q"}, dir).exitStatus, 0) << input;
    EXPECT_EQ(readFile(dir + "/plain.lcf"), readFile(dir + "/wordy.lcf"));
}

// PATH_TO_RAPHAEL_EXE=raphael with "." (or an empty or relative entry) in PATH ran ./raphael,
// a file of the working folder: only PATH's absolute folders are searched.
TEST(OrlaRunFilesTest, BareOutsideSolverNameIgnoresRelativePathEntries) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp",
              oneSolver(replaced(microstrip(), "SOLVER INDUCT:CUBE\n", "SOLVER INDUCT:RAPHAEL\n")));
    writeFile(dir + "/table.txt",
              "*** CAPACITANCE [Farad / (1e-06*m)]\n\n"
              "              signal1       signal0\n"
              "     signal1  1.0e-16  -1.0e-16\n"
              "     signal0  -1.0e-16  1.0e-16\n");
    // The working folder's raphael leaves a mark and a table; the installed one a table only.
    const std::string planted = dir + "/raphael";
    writeFile(planted, "#!/bin/sh\ntouch '" + dir + "/planted-ran'\ncp '" + dir +
                           "/table.txt' \"$4.out\"\n");
    ASSERT_EQ(mkdir((dir + "/bin").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/installed").c_str(), 0700), 0);
    const std::string installed = dir + "/installed/raphael";
    writeFile(installed, "#!/bin/sh\ncp '" + dir + "/table.txt' \"$4.out\"\n");
    writeFile(dir + "/bin/raphael", "#!/bin/sh\ntouch '" + dir + "/planted-ran'\nexit 1\n");
    for (const std::string& exe : {planted, installed, dir + "/bin/raphael"})
        ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
    const std::string system = "/usr/bin:/bin";
    const struct {
        const char* name;
        std::string path;
        bool solves;
    } cases[] = {
        {"DotBeforeTheInstalledFolder", ".:bin::" + dir + "/installed:" + system, true},
        {"OnlyRelativeEntries", ".:bin::" + system, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink((dir + "/planted-ran").c_str());
        const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir, [&] {
            setenv("PATH", c.path.c_str(), 1);
            setenv("PATH_TO_RAPHAEL_EXE", "raphael", 1);
        });
        EXPECT_FALSE(fileExists(dir + "/planted-ran"));
        if (c.solves) {
            EXPECT_EQ(r.exitStatus, 0) << r.err;
        } else {
            EXPECT_EQ(r.exitStatus, 255);
            EXPECT_NE(r.err.find("raphael (PATH_TO_RAPHAEL_EXE), was not found"), std::string::npos)
                << r.err;
        }
    }
}

// Where the outputs go when their names are not plain files: the log never reaches another
// file through a link or a second name, a FIFO never holds the run, and a standard output whose
// reader went away costs the progress text only, never the model.
bool hasText(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct LogCase {
    const char* name;
    const char* made;  // what stands under L.log
    const char* reason;
};

// The run is refused before it reads a line, with the log's name and why; what the name leads
// to keeps every byte.
TEST(OrlaRunFilesTest, LogThatIsNoFileOfItsOwnIsRefusedAndWhatItLeadsToKept) {
    const LogCase cases[] = {
        {"Symlink", "symlink", "it is a symbolic link"},
        {"HardLink", "hardlink", "it is a file with 2 names, hard links"},
        {"LinkToStdout", "stdout", "it is a symbolic link"},
        {"Fifo", "fifo", "it is a FIFO"},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        writeFile(dir + "/m.imp", microstrip());
        const std::string victim = dir + "/victim.txt";
        writeFile(victim, "the user's own lines\n");
        const std::string log = dir + "/L.log";
        const std::string kind = c.made;
        if (kind == "symlink") {
            ASSERT_EQ(symlink("victim.txt", log.c_str()), 0);
        }
        if (kind == "hardlink") {
            ASSERT_EQ(link(victim.c_str(), log.c_str()), 0);
        }
        if (kind == "stdout") {
            ASSERT_EQ(symlink("/dev/stdout", log.c_str()), 0);
        }
        if (kind == "fifo") {
            ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
        }
        // Standard output appends to the victim, as "orlaRun ... >> victim.txt" does.
        const ChildResult r = runOrlaRun({"m.imp", "-q", "-f", "L"}, dir, [&] {
            guardAgainstAHang();
            const int fd = open(victim.c_str(), O_WRONLY | O_APPEND);
            if (fd >= 0) dup2(fd, STDOUT_FILENO);
        });
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitStatus, 255);
        EXPECT_TRUE(hasText(r.err, "Can't open file L.log to write (" + std::string(c.reason)))
            << r.err;
        EXPECT_EQ(readFile(victim), "the user's own lines\n");
        EXPECT_FALSE(fileExists(dir + "/L.lcf"));
    }
}

// The debug file the user names is appended to only as a file of its own: planted as a link,
// the run is refused before it writes anything, and what the link leads to keeps every byte.
TEST(OrlaRunFilesTest, DebugFileAsALinkLeavesWhatItLeadsTo) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", microstrip());
    writeFile(dir + "/victim.txt", "the user's own lines\n");
    ASSERT_EQ(symlink("victim.txt", (dir + "/debug.txt").c_str()), 0);
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir, [] {
        guardAgainstAHang();
        setenv("OSPREY_DEBUG", "debug.txt", 1);
        setenv("NO_OSPREY", "", 1);
    });
    EXPECT_EQ(r.exitStatus, 255) << r.err;
    EXPECT_TRUE(hasText(r.err, "Can't open file debug.txt to write (it is a symbolic link"))
        << r.err;
    EXPECT_EQ(readFile(dir + "/victim.txt"), "the user's own lines\n");
    EXPECT_FALSE(fileExists(dir + "/m.lcf"));
}

// "orlaRun m.imp | head -1": the reader is gone before the first progress line.
TEST(OrlaRunFilesTest, ClosedStandardOutputStillGivesTheModel) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", microstrip());
    const ChildResult r = runOrlaRun({"m.imp"}, dir, [] {
        guardAgainstAHang();
        int fds[2];
        if (pipe(fds) != 0) _exit(121);
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
    });
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(hasText(readFile(dir + "/m.lcf"), "C1,1"));
    EXPECT_TRUE(hasText(readFile(dir + "/m.log"), "Modeling has finished"));
    EXPECT_EQ(entriesIn(dir), (std::vector<std::string>{"m.imp", "m.lcf", "m.log"}));
}

// The mesh log of an SFEM run is written as a file of its own too: planted as a link, the run
// is refused with its name, as the .log is, and what it leads to is left as it was.
TEST(OrlaRunFilesTest, MeshLogAsALinkLeavesWhatItLeadsTo) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp",
              oneSolver(replaced(microstrip(), "SOLVER INDUCT:CUBE", "SOLVER INDUCT:SFEM")));
    writeFile(dir + "/victim.txt", "the user's own lines\n");
    ASSERT_EQ(symlink("victim.txt", (dir + "/m.mlog").c_str()), 0);
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir, guardAgainstAHang);
    EXPECT_EQ(r.exitStatus, 255) << r.err;
    EXPECT_TRUE(hasText(r.err, "Can't open file m.mlog to write (it is a symbolic link")) << r.err;
    EXPECT_EQ(readFile(dir + "/victim.txt"), "the user's own lines\n");
    EXPECT_FALSE(fileExists(dir + "/m.lcf"));
}

}  // namespace
