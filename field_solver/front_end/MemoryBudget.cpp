/*
 * Works out how much memory the process can still take on Linux. MemAvailable from /proc/meminfo
 * gives the first bound, and a finite RLIMIT_AS less the present address space can lower it.
 */
#include "MemoryBudget.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

double meminfoAvailableBytes(const std::string& meminfo) {
    const size_t at = meminfo.find("MemAvailable:");
    if (at == std::string::npos) return -1.0;
    std::istringstream line(meminfo.substr(at + 13));
    double kb = -1.0;
    line >> kb;
    return line ? kb * 1024.0 : -1.0;
}

namespace {

std::string readFile(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Present size of the address space (bytes), from /proc/self/statm.
double addressSpaceBytes() {
    std::istringstream statm(readFile("/proc/self/statm"));
    double pages = 0.0;
    statm >> pages;
    return pages * 4096.0;
}

}  // namespace

double orlaAvailableBytes() {
    double available = meminfoAvailableBytes(readFile("/proc/meminfo"));
    // A missing figure becomes a huge number, so that the minimum below lets the address-space
    // limit decide alone.
    if (available < 0) available = 1e300;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        available = std::min(available, static_cast<double>(limit.rlim_cur) - addressSpaceBytes());
    // A process already above its limit gets 0 rather than a negative budget.
    return std::max(0.0, available);
}

// Units are decimal: 1e9 bytes gives "1.0 GB", just below it "1000 MB".
std::string orlaBytesText(double bytes) {
    char text[32];
    if (bytes >= 1e9)
        std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    else
        std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
    return text;
}
