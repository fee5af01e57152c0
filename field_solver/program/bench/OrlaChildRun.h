// One whole orlaRun run for the benchmarks: the input written into a scratch folder, the
// program run there as a child process with its output silenced, and what it left read back.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orla_bench {

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;      // the child's peak resident memory
    double cpuSeconds = 0;  // the child's user and system time
    std::string lcf;        // the model file
    std::string mlog;       // the mesher's log (mesh size)
    std::string log;        // the run's .log file
    std::string err;        // what it wrote on standard error
};

inline std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A matrix entry ("C1,1= 1.23e+00") of a model-file block; 0 when it is missing.
inline double lcfEntry(const std::string& block, const char* name) {
    const std::regex re(std::string(name) + "= +(\\S+)");
    std::smatch m;
    return std::regex_search(block, m, re) ? std::stod(m[1]) : 0.0;
}

// The last frequency point of a model file; empty when there is none.
inline std::string lastFrequencyBlock(const std::string& lcf) {
    const size_t last = lcf.rfind("freq=");
    return last == std::string::npos ? std::string() : lcf.substr(last);
}

// A line input with its solver names replaced and extra solution-setting lines added before
// the final END.
inline std::string withSolver(std::string imp, const char* solver, const char* extra) {
    for (const char* from : {"SOLVER induct:cube", "SOLVER INDUCT:CUBE"}) {
        const size_t at = imp.find(from);
        if (at != std::string::npos)
            imp.replace(at, std::string(from).size(), std::string("SOLVER ") + solver);
    }
    const size_t end = imp.rfind("END");
    if (end != std::string::npos) imp.insert(end, extra);
    return imp;
}

// addressLimit: bytes of address space the child may take (RLIMIT_AS); 0 for no limit.
// timeoutSeconds: the child is ended by SIGALRM after so long; 0 for no limit.
// cpus: the processors the child may run on (as taskset gives them); null for this process's.
inline ChildRun runOrlaChild(const char* program, const std::string& imp,
                             const std::vector<std::pair<std::string, std::string>>& env = {},
                             double addressLimit = 0, unsigned timeoutSeconds = 0,
                             const cpu_set_t* cpus = nullptr) {
    ChildRun r;
    std::string pattern = (std::filesystem::temp_directory_path() / "orla_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return r;
    const std::string dir = pattern;
    std::ofstream(dir + "/b.imp") << imp;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        const int err = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 1);
        dup2(err >= 0 ? err : null, 2);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        if (addressLimit > 0) {
            const rlimit limit{static_cast<rlim_t>(addressLimit),
                               static_cast<rlim_t>(addressLimit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (timeoutSeconds > 0) alarm(timeoutSeconds);
        if (cpus != nullptr && sched_setaffinity(0, sizeof *cpus, cpus) != 0) _exit(126);
        if (chdir(dir.c_str()) == 0) execl(program, "orlaRun", "b.imp", "-q", nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    const bool waited = pid > 0 && wait4(pid, &status, 0, &usage) == pid;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakMb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    r.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec * 1e-6;
    r.lcf = readAll(dir + "/b.lcf");
    r.mlog = readAll(dir + "/b.mlog");
    r.log = readAll(dir + "/b.log");
    r.err = readAll(dir + "/stderr.txt");
    std::filesystem::remove_all(dir);
    r.ok = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// A bus of strips 0.1 mm wide and height mm high at the given pitch (mm) on 0.1 mm of er 4
// over a ground plane, one frequency, solved by solver ("INDUCT:CUBE", "INDUCT:SFEM") with
// extra settings.
inline std::string busInput(int strips, double pitch, const std::string& solver,
                            const std::string& extra = "", double height = 0.018,
                            double length = 10) {
    std::string text =
        "ORLA3D\nLINEARUNITS MM\nNAME BUS\nSTACK\nTOPPLANE 0 0\n"
        "CORE DIEL 0.1 4.0 0\nGROUNDPLANE 0.035 5.8e7\nCONDUCTORS\n";
    for (int k = 0; k < strips; ++k) {
        char line[128];
        std::snprintf(line, sizeof line, "SIGNAL X1=%g Z1=0.1 X2=%g Z2=%g SIGMA=5.8e7 GROUP=S%d\n",
                      pitch * k, pitch * k + 0.1, 0.1 + height, k + 1);
        text += line;
    }
    char lengthLine[64];
    std::snprintf(lengthLine, sizeof lengthLine, "\nLENGTH %g\n", length);
    return text + "ANALYSIS\nFREQUENCY\n1e9 1e9 1 FREQSCALE=log\nSOLVER " + solver + lengthLine +
           "SOLUTIONSETTING\nSOLVER " + solver + "\n" + extra + "END\n";
}

// The input's single frequency line, "1e9 1e9 1 " as the inputs here are written, with
// `frequencies` ("start stop points ") in its place.
inline std::string withFrequencies(std::string imp, const std::string& frequencies) {
    const std::string one = "\n1e9 1e9 1 ";
    const size_t at = imp.find(one);
    if (at == std::string::npos) throw std::invalid_argument("no 1e9 1e9 1 frequency line");
    return imp.replace(at + 1, one.size() - 1, frequencies);
}

}  // namespace orla_bench
