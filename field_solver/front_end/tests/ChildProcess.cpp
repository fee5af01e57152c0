/*
 * Forks a child for each program run or function under test and turns its end and its redirected
 * output into a ChildResult, next to helpers that read, write and edit the tests' text files.
 * runChild collects output in files that are read once the child has ended; the signalled and
 * piped runners read pipes while the child still works. Each runner flushes stdout and stderr
 * before fork, since buffered text would be copied into the child and could come out twice. In the
 * orlaRun runners, status 120 stands for a work folder that could not be entered and 121 for a
 * failed exec.
 */
#include "ChildProcess.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

namespace {

// Folders handed out by makeTempDir go when the test program ends (children leave by _exit).
std::vector<std::unique_ptr<TempDir>> gTempDirs;

}  // namespace

std::string makeTempDir() {
    gTempDirs.push_back(std::make_unique<TempDir>());
    return gTempDirs.back()->path();
}

// A file that cannot be opened gives an empty string, the same as an empty file; fileExists tells
// the two apart.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string oneSolver(std::string imp) {
    std::vector<size_t> lines;  // where the SOLVER lines begin
    for (size_t at = 0; at < imp.size(); at = imp.find('\n', at) + 1) {
        if (imp.compare(at, 7, "SOLVER ") == 0) lines.push_back(at);
        // Without a further newline, find gives npos and npos + 1 wraps to 0, so the loop would
        // start again at the top; the break ends it at the last line.
        if (imp.find('\n', at) == std::string::npos) break;
    }
    if (lines.size() < 2) return imp;
    const auto lineAt = [&imp](size_t at) { return imp.substr(at, imp.find('\n', at) - at); };
    // In small letters, as the shipped files write that line: a search for the settings' line
    // still finds that one.
    std::string name = lineAt(lines.back()).substr(7);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only what follows the 7 characters of "SOLVER " changes: with "SOLVER fdev" first and
    // "SOLVER SFEM" last, the first becomes "SOLVER sfem". Lines in between stay.
    return imp.replace(lines.front() + 7, lineAt(lines.front()).size() - 7, name);
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

namespace {

ChildResult runChild(const std::function<void()>& childBody) {
    const TempDir tmp;  // only until the output is read back
    const std::string& dir = tmp.path();
    const std::string outPath = dir + "/.child_out", errPath = dir + "/.child_err";
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Opened before childBody, which may change folder. Descriptors 1 and 2 stay in place
        // across exec, so orlaRun writes to these files too.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        childBody();
        // _exit does not flush stdio, so text the body printed would be lost without this.
        std::fflush(stdout);
        _exit(0);
    }
    ChildResult r;
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit and a signal exclude each other: a child ended by SIGKILL leaves exitStatus at
    // -1000, and one that exits leaves signal at 0.
    if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
}

// In a forked child: becomes orlaRun with these arguments, or ends with 121.
[[noreturn]] void execOrlaRun(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ORLARUN_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ORLARUN_PATH, argv.data());
    _exit(121);
}

}  // namespace

ChildResult runOrlaRun(const std::vector<std::string>& args, const std::string& workDir) {
    return runOrlaRun(args, workDir, [] {});
}

ChildResult runOrlaRun(const std::vector<std::string>& args, const std::string& workDir,
                       const std::function<void()>& beforeExec) {
    return runChild([&] {
        if (chdir(workDir.c_str()) != 0) _exit(120);
        beforeExec();
        execOrlaRun(args);
    });
}

ChildResult runOrlaRunKilledAt(const std::vector<std::string>& args, const std::string& workDir,
                               const std::string& marker) {
    return runOrlaRunSignalledAt(args, workDir, marker, [](pid_t pid) { kill(pid, SIGKILL); });
}

ChildResult runOrlaRunSignalledAt(const std::vector<std::string>& args, const std::string& workDir,
                                  const std::string& marker,
                                  const std::function<void(pid_t)>& atMarker,
                                  const std::vector<std::string>& wrapper) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        if (chdir(workDir.c_str()) != 0) _exit(120);
        // The signals a test sends take their usual effect, whatever the test runner set.
        for (int s : {SIGINT, SIGTERM, SIGALRM}) std::signal(s, SIG_DFL);
        // A blocked signal mask survives fork and exec; with it, a signal sent by atMarker could
        // stay pending and have no effect.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!wrapper.empty()) {
            std::vector<char*> argv;
            for (const std::string& w : wrapper) argv.push_back(const_cast<char*>(w.c_str()));
            argv.push_back(const_cast<char*>(ORLARUN_PATH));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            // Searches PATH, so the wrapper can be a bare name such as timeout; the pid atMarker
            // gets is then the wrapper's.
            execvp(argv[0], argv.data());
            _exit(121);
        }
        execOrlaRun(args);
    }
    // While the parent holds a write end open, read never reports the end of the output and the
    // loop below would hang.
    close(pipeFds[1]);
    ChildResult r;
    char block[4096];
    bool signalled = false;
    for (ssize_t n; (n = read(pipeFds[0], block, sizeof block)) > 0;) {
        r.out.append(block, static_cast<size_t>(n));
        // Searching all output so far finds a marker split over two reads. The flag keeps atMarker
        // to one call, and reading goes on to the end so that the child cannot block on a full
        // pipe.
        if (!signalled && r.out.find(marker) != std::string::npos) {
            atMarker(pid);
            signalled = true;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

ChildResult runOrlaRunPiped(const std::vector<std::string>& args, const std::string& workDir,
                            const std::function<void()>& beforeExec) {
    int out[2], err[2];
    if (pipe(out) != 0) return {};
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return {};
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        close(err[0]);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (chdir(workDir.c_str()) != 0) _exit(120);
        beforeExec();
        execOrlaRun(args);
    }
    close(out[1]);
    close(err[1]);
    ChildResult r;
    // Both pipes at once, so that neither fills while the other is read.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0)
        for (int i = 0; i < 2; ++i) {
            // poll skips entries with a negative descriptor and sets their revents to 0, so a
            // finished stream is not read again.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char block[4096];
            const ssize_t n = read(fds[i].fd, block, sizeof block);
            if (n > 0) {
                texts[i]->append(block, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

// The body works on a copy of the process: variables it changes and test failures it records stay
// in the child, so results must come back as printed text or exit status.
ChildResult runInChild(const std::function<void()>& body) {
    return runChild(body);
}

std::map<std::string, double> lcfLastBlock(const std::string& lcf) {
    std::map<std::string, double> values;
    const size_t at = lcf.rfind("freq=");
    if (at == std::string::npos) return values;
    const std::string block = lcf.substr(at);
    // A text such as "L1,1= 2.5e-07" yields the key "L1,1" and the value up to the next blank; a
    // name met twice keeps its last value.
    const std::regex entry("([LCRG][0-9]+,[0-9]+)= +(\\S+)");
    for (std::sregex_iterator it(block.begin(), block.end(), entry), end; it != end; ++it)
        values[(*it)[1]] = std::stod((*it)[2]);
    return values;
}

// A folder that cannot be opened gives an empty list, like an empty one. The sort is needed
// because readdir promises no order.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> entriesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string microstripAt(const std::string& points) {
    std::string text = readFile(std::string(ORLA_EXAMPLES_DIR) + "/microstrip.imp");
    // The 11 in the replacement is the length of this text; where the example lacks it, the text
    // comes back unchanged.
    const size_t at = text.find("1e6 1e10 41");
    return at == std::string::npos ? text : text.replace(at, 11, points);
}

std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}
